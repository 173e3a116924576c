#include "DefaultFiles.h"

#include "Platform/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace MainProgram {

namespace {

// Copies the regular file name of the folder open at from to target/name.
void CopyFile(int from, const std::string& name, const std::string& target) {
    Core::Platform::FileDescriptor file(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.IsOpen()) return;
    struct stat info {};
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

}  // namespace MainProgram
