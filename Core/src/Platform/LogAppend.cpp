#include "Platform/LogAppend.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Core::Platform {

namespace {

// Closes a descriptor (and so drops its lock) at the end of a scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Hands the descriptor over; this object closes nothing then.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool LockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

// Whether path still names the file open on fd.
bool StillNamed(int fd, const std::string& path) {
    struct stat open{}, named{};
    if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Opens path with flags and locks it, again until the locked file is the one
// the path names. -1 when it cannot be opened or locked.
int OpenLocked(const std::string& path, int flags) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Descriptor fd(::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0660));
        if (fd.Get() < 0) return -1;
        if (!LockExclusive(fd.Get())) return -1;
        if (StillNamed(fd.Get(), path)) return fd.Release();
    }
    return -1;
}

bool WriteAll(int fd, std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, std::string& text) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

bool AppendToLog(const std::string& path, std::string_view text) noexcept {
    try {
        Descriptor fd(OpenLocked(path, O_WRONLY | O_APPEND | O_CREAT));
        if (fd.Get() < 0) return false;
        return WriteAll(fd.Get(), text);
    } catch (...) {
        return false;
    }
}

bool RewriteLog(const std::string& path, const std::function<std::string(const std::string&)>& transform) {
    Descriptor fd(OpenLocked(path, O_RDONLY));
    if (fd.Get() < 0) return errno == ENOENT;
    std::string content;
    struct stat old{};
    if (!ReadAll(fd.Get(), content) || ::fstat(fd.Get(), &old) != 0) return false;
    const std::string replaced = transform(content);

    std::string temporary = path + ".XXXXXX";
    Descriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.Get() < 0) return false;
    const bool written = WriteAll(out.Get(), replaced) && ::fchmod(out.Get(), old.st_mode & 07777) == 0 &&
                         ::fsync(out.Get()) == 0;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace Core::Platform
