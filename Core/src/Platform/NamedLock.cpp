#include "Platform/NamedLock.h"

#include "EnvironmentFolders.h"

#include "Object/Exception.h"
#include "Platform/System.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Core::Platform {

namespace {

constexpr int kConstructorCode = 47161023;
constexpr int kTryAcquireCode = 35606772;
constexpr int kAcquireCode = 47355944;
constexpr int kReleaseCode = 97433025;
constexpr int kIsHeldCode = 85488789;
constexpr int kLockFilePathCode = 69301871;
constexpr int kEmptyNameCode = 94614004;
constexpr int kFolderCode = 49928672;
constexpr int kOpenCode = 39169928;
constexpr int kLockCode = 90284976;

constexpr std::string_view kGlobalPrefix = "Global\\";
// TryAcquire looks again for this long, so that a probe is not taken for a holder.
constexpr uint32_t kBusyRetryMs = 2;
constexpr uint32_t kBusyStepMs = 1;
constexpr uint32_t kWaitStepMs = 10;

// Raises "<what><path>, <system text>"; errno passes by value before any
// text is built.
[[noreturn]] void RaiseAbout(int code, const char* what, const std::string& path, int error) {
    RaiseWithSystemText(code, what + path, error);
}

struct LockPlace {
    std::string folder;
    bool shared = false;  // shared by every user of the machine
};

LockPlace PlaceOf(std::string_view name) {
    const bool shared = name.starts_with(kGlobalPrefix);
    const std::string base = AbsolutePathFromEnvironment("CAIRNSTOW_LOCK_DIR");
    if (!base.empty()) return {base + (shared ? "/global" : "/user"), shared};
    if (shared) return {"/run/lock/cairnstow", true};
    const std::string runtime = AbsolutePathFromEnvironment("XDG_RUNTIME_DIR");
    if (!runtime.empty()) return {runtime + "/cairnstow", false};
    return {"/tmp/cairnstow-" + std::to_string(::geteuid()), false};
}

bool IsKeptInFileName(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
           c == '_' || c == '-';
}

std::string FileNameOf(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string file;
    for (const char ch : name.substr(name.starts_with(kGlobalPrefix) ? kGlobalPrefix.size() : 0)) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsKeptInFileName(c)) {
            file += ch;
        } else {
            file += '%';
            file += kHex[c >> 4];
            file += kHex[c & 0xF];
        }
    }
    return file + ".lock";
}

// Checks that the folder is a real folder that nobody else can use to break
// the locks in it: owned by this user or by root, sticky when others may write
// to it, private when it is not shared (a private folder of this user that
// others may enter is made private). Answers false when it does not exist.
bool CheckFolder(const LockPlace& place) {
    struct stat info {};
    if (::lstat(place.folder.c_str(), &info) != 0) {
        if (errno == ENOENT) return false;
        RaiseAbout(kFolderCode, "Unable to read lock folder ", place.folder, errno);
    }
    if (!S_ISDIR(info.st_mode)) Raise(kFolderCode, "Lock folder is not a folder: " + place.folder);
    const uid_t self = ::geteuid();
    if (info.st_uid != self && (!place.shared || info.st_uid != 0))
        Raise(kFolderCode, "Lock folder belongs to another user: " + place.folder);
    if ((info.st_mode & 0022) != 0 && (info.st_mode & S_ISVTX) == 0)
        Raise(kFolderCode, "Lock folder is writable for others but not sticky: " + place.folder);
    if (!place.shared && (info.st_mode & 077) != 0 && ::chmod(place.folder.c_str(), 0700) != 0)
        RaiseAbout(kFolderCode, "Unable to make lock folder private: ", place.folder, errno);
    return true;
}

void MakeFolder(const LockPlace& place) {
    if (CheckFolder(place)) return;
    if (::mkdir(place.folder.c_str(), place.shared ? 01777 : 0700) == 0) {
        // mkdir applies the umask, but a shared folder must be writable for all.
        if (place.shared && ::chmod(place.folder.c_str(), 01777) != 0)
            RaiseAbout(kFolderCode, "Unable to open lock folder to all users: ", place.folder, errno);
    } else if (errno != EEXIST) {
        RaiseAbout(kFolderCode, "Unable to make lock folder ", place.folder, errno);
    }
    CheckFolder(place);
}

void CheckName(std::string_view name) {
    if (name.empty() || name == kGlobalPrefix) Raise(kEmptyNameCode, "Empty lock name");
}

// Opens an existing lock file; answers -1 with errno set on failure. Read-only
// is enough for flock, and lets one user lock the file another user made.
// O_NONBLOCK keeps a planted FIFO from blocking the open.
int OpenExisting(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// Keeps fd when it is a plain file; closes it and raises otherwise.
void CheckRegularFile(int fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        RaiseWithSystemText(kOpenCode, "Unable to read lock file " + path, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        Raise(kOpenCode, "Lock file is not a plain file: " + path);
    }
}

bool IsDenied(int error) { return error == EACCES || error == EPERM; }

// flock with EINTR handled; true when the lock was taken.
bool TakeLock(int fd, int operation, const std::string& path) {
    for (;;) {
        if (::flock(fd, operation) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        const int error = errno;
        ::close(fd);
        RaiseWithSystemText(kLockCode, "Unable to lock " + path, error);
    }
}

struct LockFile {
    int fd = -1;  // -1: this user may not open it
    std::string path;
};

// Opens the lock file of name, making its folder and the file where missing.
LockFile OpenLockFile(std::string_view name) {
    const LockPlace place = PlaceOf(name);
    MakeFolder(place);
    LockFile file{-1, place.folder + "/" + FileNameOf(name)};
    for (;;) {
        file.fd = OpenExisting(file.path);
        if (file.fd < 0 && errno == ENOENT) {
            // Made only when missing: in a sticky folder the kernel may refuse
            // O_CREAT on a file that another user made.
            file.fd = ::open(file.path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                             place.shared ? 0644 : 0600);
            if (file.fd < 0 && errno == EEXIST) continue;
            if (file.fd >= 0 && place.shared) ::fchmod(file.fd, 0644);  // readable for other users' probes
        }
        if (file.fd < 0) {
            if (IsDenied(errno)) return file;
            RaiseAbout(kOpenCode, "Unable to open lock file ", file.path, errno);
        }
        CheckRegularFile(file.fd, file.path);
        return file;
    }
}

}  // namespace

NamedLock::NamedLock(std::string_view name) : name_(name) {
    Guarded(kConstructorCode, [&] { CheckName(name_); });
}

NamedLock::~NamedLock() {
    GuardedNoThrow(kReleaseCode, [&] { Release(); });
}

std::string NamedLock::LockFilePath(std::string_view name) {
    return Guarded(kLockFilePathCode, [&] {
        CheckName(name);
        return PlaceOf(name).folder + "/" + FileNameOf(name);
    });
}

bool NamedLock::TryAcquire() {
    return Guarded(kTryAcquireCode, [&] { return Take(kBusyRetryMs, kBusyStepMs); });
}

bool NamedLock::Acquire(uint32_t timeoutMs) {
    return Guarded(kAcquireCode, [&] { return Take(timeoutMs, kWaitStepMs); });
}

bool NamedLock::Take(uint32_t timeoutMs, uint32_t stepMs) {
    if (fd_ >= 0) return true;
    const LockFile file = OpenLockFile(name_);
    if (file.fd < 0) return false;
    if (timeoutMs == kWaitForever) {
        TakeLock(file.fd, LOCK_EX, file.path);
        fd_ = file.fd;
        return true;
    }
    const uint32_t start = TickCount();
    for (;;) {
        if (TakeLock(file.fd, LOCK_EX | LOCK_NB, file.path)) {
            fd_ = file.fd;
            return true;
        }
        const uint32_t elapsed = TickCount() - start;
        if (elapsed >= timeoutMs) break;
        SleepMs(std::min(stepMs, timeoutMs - elapsed));
    }
    ::close(file.fd);
    return false;
}

void NamedLock::Release() {
    Guarded(kReleaseCode, [&] {
        if (fd_ < 0) return;
        // Closing the only descriptor of the open file drops the lock.
        ::close(fd_);
        fd_ = -1;
    });
}

bool NamedLock::IsHeld(std::string_view name) {
    return Guarded(kIsHeldCode, [&] {
        CheckName(name);
        const LockPlace place = PlaceOf(name);
        if (!CheckFolder(place)) return false;
        const std::string path = place.folder + "/" + FileNameOf(name);
        const int fd = OpenExisting(path);
        if (fd < 0) {
            if (errno == ENOENT) return false;
            if (IsDenied(errno)) return true;
            RaiseAbout(kOpenCode, "Unable to open lock file ", path, errno);
        }
        CheckRegularFile(fd, path);
        const bool free = TakeLock(fd, LOCK_SH | LOCK_NB, path);
        ::close(fd);  // also gives back the shared lock
        return !free;
    });
}

}  // namespace Core::Platform
