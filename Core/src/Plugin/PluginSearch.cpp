/*
 * Finds the library files that a Load path stands for. PluginSearchFor only works on the text of
 * the path and splits it into a folder and a pattern that begins with that folder.
 * FindPluginLibraries relies on this when it cuts the folder off, matches the rest against the
 * directory's entries and puts the folder back in front of the hits.
 */
#include "PluginSearch.h"

#include "Object/Exception.h"
#include "Object/IObject.h"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <string>

namespace Core {

namespace {

// A closed directory stream on every way out.
class DirectoryReader {
public:
    explicit DirectoryReader(const std::string& folder) : directory_(::opendir(folder.c_str())) {}
    ~DirectoryReader() {
        if (directory_ != nullptr) ::closedir(directory_);
    }
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // The next entry's name; false at the end or when the folder could not be opened.
    bool Next(std::string& name) {
        if (directory_ == nullptr) return false;
        const dirent* entry = ::readdir(directory_);
        if (entry == nullptr) return false;
        name = entry->d_name;
        return true;
    }

private:
    DIR* directory_;
};

}  // namespace

PluginSearch PluginSearchFor(const MString& path) {
    MString full = path.Replace('\\', '/');
    // Pos counts from 1, so any other result means the path is not absolute.
    if (full.Pos('/') != 1) {
        const MString appPath(GetAppPath());
        LOG("app path: " + appPath + "\n");
        LOG("relative path: " + path + "\n");
        // No separator is inserted between the two parts.
        full = appPath + full;
        LOG("changed to full path: " + full + "\n");
    }
    const int lastSeparator = full.LastOf("/", full.Length());
    const MString lastComponent = full.Right(lastSeparator);
    // "/opt/x/Pa.so" gives the folder "/opt/x/", while "/opt/x" falls through and gives the
    // pattern "/opt/x/P*.so".
    if (lastComponent.Pos(".so") > 0) return {full, full.Left(lastSeparator + 1)};
    return {full + "/P*.so", full + "/"};
}

std::vector<MString> FindPluginLibraries(const PluginSearch& search) {
    const std::string folder(search.folder.view());
    // "/opt/x/P*.so" without "/opt/x/" leaves "P*.so".
    const std::string namePattern(search.pattern.view().substr(folder.size()));
    std::vector<std::string> names;
    DirectoryReader reader(folder);
    // FNM_NOESCAPE makes a backslash in the pattern an ordinary character.
    for (std::string name; reader.Next(name);)
        if (::fnmatch(namePattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0) names.push_back(name);
    // readdir promises no order; sorting makes the load order repeatable.
    std::sort(names.begin(), names.end());

    std::vector<MString> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back(search.folder + MString(std::string_view(name)));
    return paths;
}

}  // namespace Core
