#include "Platform/LogAppend.h"

#include "Platform/FileIO.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Core::Platform {

namespace {

bool LockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

// Whether path still names the file open on fd.
bool StillNamed(int fd, const std::string& path) {
    struct stat open {}, named{};
    if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Opens path with flags and locks it, again until the locked file is the one
// the path names (a rewrite renames a new file over the one it locked). Not
// open when it cannot be opened or locked.
FileDescriptor OpenLocked(const std::string& path, int flags) {
    // Each further attempt means another rewrite finished meanwhile.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        FileDescriptor file(::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0660));
        if (!file.IsOpen() || !LockExclusive(file.Get())) return FileDescriptor();
        if (StillNamed(file.Get(), path)) return file;
    }
    return FileDescriptor();
}

}  // namespace

bool AppendToLog(const std::string& path, std::string_view text) noexcept {
    try {
        const FileDescriptor file = OpenLocked(path, O_WRONLY | O_APPEND | O_CREAT);
        return file.IsOpen() && WriteAll(file.Get(), text) == 0;
    } catch (...) {  // only a failed allocation can raise here
        return false;
    }
}

bool RewriteLog(const std::string& path, const std::function<std::string(const std::string&)>& transform) {
    // Held until the new file is in place: appenders wait for it, then find
    // that the path names the new file.
    const FileDescriptor file = OpenLocked(path, O_RDONLY);
    if (!file.IsOpen()) return errno == ENOENT;
    std::string content;
    if (ReadAll(file.Get(), content) != 0) return false;
    return ReplaceFile(path, transform(content), 0660, ModeOnReplace::KeepExisting) == 0;
}

}  // namespace Core::Platform
