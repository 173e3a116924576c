#include "Platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

namespace Core::Platform {

int LockFileBeside(const std::string& lockPath, mode_t mode, FileDescriptor& held) noexcept {
    held = FileDescriptor();
    // Opened for writing, so that one who may only read the file cannot
    // hold its writers off.
    FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode));
    if (!lock.IsOpen()) return errno;
    while (::flock(lock.Get(), LOCK_EX) != 0)
        if (errno != EINTR) return errno;
    held = std::move(lock);
    return 0;
}

}  // namespace Core::Platform
