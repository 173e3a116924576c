/*
 * Copies plain files one at a time, taking each by name from an open folder. Both entry points end
 * in CopyFile: CopyFolderFiles calls it for the entries it lists, ProvideJobTemplate for the
 * template alone, once it has found none in the job folder. A copy that fails is dropped silently.
 */
#include "DefaultFiles.h"

#include "Platform/FileIO.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace MainProgram {

namespace {

constexpr char kJobTemplate[] = "_default.xml";

// Copies the regular file name of the folder open at from to target/name.
void CopyFile(int from, const std::string& name, const std::string& target) {
    Core::Platform::FileDescriptor file(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.IsOpen()) return;
    struct stat info {};
    // Opening a sub-folder for reading succeeds, so the type is checked here, on the open file
    // itself.
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    std::string content;
    if (Core::Platform::ReadAll(file.Get(), content) != 0) return;
    Core::Platform::ReplaceFile(target + "/" + name, content, 0600, Core::Platform::ModeOnReplace::Given);
}

}  // namespace

void CopyFolderFiles(const std::string& source, const std::string& target) {
    DIR* listing = ::opendir(source.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") CopyFile(::dirfd(listing), name, target);
    }
    ::closedir(listing);
}

void ProvideJobTemplate(const std::string& programFolder, const std::string& jobFolder) {
    struct stat info {};
    // lstat counts even a dangling link as a template already there, and an error other than
    // ENOENT, such as a denied search, also leaves the folder alone.
    if (::lstat((jobFolder + "/" + kJobTemplate).c_str(), &info) == 0 || errno != ENOENT) return;
    // programFolder must end in "/", since the sub-folder's name is appended directly.
    Core::Platform::FileDescriptor defaults(
        ::open((programFolder + kDefaultJobsFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (defaults.IsOpen()) CopyFile(defaults.Get(), kJobTemplate, jobFolder);
}

}  // namespace MainProgram
