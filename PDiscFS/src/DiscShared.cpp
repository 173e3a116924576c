/*
 * Holds the library's single DiscShared instance and the helpers used around it for settings,
 * folder names, logging and folder creation. The folder names go through PathSetting and Setting
 * to the object registry at each call, so a changed setting shows at the next call, while the
 * log's path is fixed by the first line written.
 */
#include "DiscShared.h"

#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/LogAppend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

DiscShared& Shared() {
    // Allocated and not deleted, so that code running while the process's statics are destroyed
    // can still reach it.
    static DiscShared* shared = new DiscShared;
    return *shared;
}

std::string Setting(const std::string& key) {
    return std::string(Core::GetObjectRegistry()->GetString(Core::MString(("config/" + key).c_str())).view());
}

std::string PathSetting(const std::string& key) {
    const std::string value = Setting(key);
    if (value.empty()) return value;
    return std::string(Core::MPathString(value.c_str()).EvalEnv().view());
}

namespace {

std::string FolderOr(const std::string& key, const char* fallback) {
    std::string folder = PathSetting(key);
    if (folder.empty()) folder = std::string(Core::GetAppPath()) + fallback;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

std::string TempFolder() { return FolderOr("temp_dir", "Temp"); }
std::string LogFolder() { return FolderOr("log_dir", "Logs"); }

void WriteDiscLog(const std::string& text) {
    // Kept for the whole process: the unload guard that sends "shutdown" logs
    // after ordinary statics have been destroyed.
    static const std::string& file = *new std::string(PathSetting("cdw/log"));
    if (file.empty()) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string line = std::string(stamp) + " " + text + "\r\n";
    Core::Platform::AppendToLog(file, line);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Walks the path from the left and creates one level per turn. For "/a/b/" the empty piece before
// the first "/" is skipped, "/a" gets 0755, and "/a/b" gets mode because nothing but slashes
// follows it.
bool MakeFolders(const std::string& folder, unsigned mode) {
    std::string path;
    size_t start = 0;
    while (start < folder.size()) {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos) slash = folder.size();
        path = folder.substr(0, slash);
        start = slash + 1;
        if (path.empty()) continue;
        const bool last = start >= folder.size() || folder.find_first_not_of('/', start) == std::string::npos;
        if (::mkdir(path.c_str(), last ? mode : 0755) != 0 && errno != EEXIST) return false;
        if (last) break;
    }
    // mkdir also answers EEXIST for a plain file of that name, which the loop lets pass, so the
    // result is checked here. An empty folder skips the loop and fails in stat.
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}
