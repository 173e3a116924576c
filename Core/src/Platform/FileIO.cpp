#include "Platform/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>

namespace Core::Platform {

namespace {

// The folder of path ("." for a bare name).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside path for mkostemp: ".<name>.XXXXXX".
std::string TemporaryPattern(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return FolderOf(path) + "/." + name + ".XXXXXX";
}

// Who the new file of a replace belongs to: the old file's owner and group,
// or nobody in particular (the writer's) for a file made anew.
struct Ownership {
    bool kept = false;
    uid_t user = 0;
    gid_t group = 0;
};

// Gives the temporary file the owner and group of the file it replaces where
// this process may: root may give it anyone, a user only a group of his
// own. A refused change leaves it the writer's, as the old file's mode
// alone did before. The mode is set after, since a change of owner clears
// the set-id bits.
void KeepOwnership(int descriptor, const Ownership& ownership) {
    if (!ownership.kept) return;
    if (ownership.user == ::geteuid() && ownership.group == ::getegid()) return;
    if (::fchown(descriptor, ownership.user, ownership.group) == 0) return;
    [[maybe_unused]] const int groupOnly = ::fchown(descriptor, static_cast<uid_t>(-1), ownership.group);
}

// Writes data to a new temporary file beside path with mode (and the
// ownership where it is kept), flushed and closed; its name in temporary.
// 0 or errno; on failure no file is left.
int WriteTemporary(const std::string& path, std::string_view data, mode_t mode, std::string& temporary,
                   const Ownership& ownership = {}) {
    temporary = TemporaryPattern(path);
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.IsOpen()) return errno;
    KeepOwnership(file.Get(), ownership);
    int error = ::fchmod(file.Get(), mode) == 0 ? 0 : errno;
    if (error == 0) error = WriteAll(file.Get(), data);
    if (error == 0 && ::fsync(file.Get()) != 0) error = errno;
    if (const int closeError = file.Close(); error == 0) error = closeError;
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}

// Makes a rename or link in the folder of path durable.
void SyncFolder(const std::string& path) {
    FileDescriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen()) ::fsync(folder.Get());
}

}  // namespace

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

int FileDescriptor::Close() noexcept {
    if (descriptor_ < 0) return 0;
    // Linux releases the descriptor even when close fails: never retry it.
    const int result = ::close(std::exchange(descriptor_, -1));
    return result == 0 ? 0 : errno;
}

int ReadAll(int descriptor, std::string& data) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
}

int OpenForReading(const std::string& path, FileDescriptor& file, struct stat& info) noexcept {
    constexpr int kAttempts = 10;
    constexpr auto kPause = std::chrono::milliseconds(250);
    for (int attempt = 1;; ++attempt) {
        file = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (file.IsOpen()) break;
        const int error = errno;
        const bool busy = error == EAGAIN || error == EBUSY || error == ETXTBSY || error == EINTR;
        if (!busy || attempt == kAttempts) return error;
        std::this_thread::sleep_for(kPause);
    }
    if (::fstat(file.Get(), &info) != 0) {
        const int error = errno;
        file.Close();
        return error;
    }
    return 0;
}

int ReadRegularFile(const std::string& path, size_t maxSize, std::string& text) noexcept {
    FileDescriptor file;
    struct stat info {};
    if (const int error = OpenForReading(path, file, info); error != 0) return error;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    if (static_cast<uint64_t>(info.st_size) > maxSize) return EFBIG;
    std::string data;
    try {
        data.reserve(static_cast<size_t>(info.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (data.size() + static_cast<size_t>(n) > maxSize) return EFBIG;
            data.append(buffer, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    text.append(data);
    return 0;
}

int WriteAll(int descriptor, std::string_view data) noexcept {
    while (!data.empty()) {
        const ssize_t n = ::write(descriptor, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// The new file also keeps the old one's owner and group where this process
// may give them (root always may): a save by root never makes a user's file
// root's.
int ReplaceFile(const std::string& path, std::string_view data, mode_t mode, ModeOnReplace rule) noexcept {
    try {
        struct stat old {};
        Ownership ownership;
        if (::stat(path.c_str(), &old) == 0) {
            if (rule == ModeOnReplace::KeepExisting) mode = old.st_mode & 07777;
            ownership = {true, old.st_uid, old.st_gid};
        }
        std::string temporary;
        if (const int error = WriteTemporary(path, data, mode, temporary, ownership); error != 0) return error;
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            return error;
        }
        SyncFolder(path);
        return 0;
    } catch (...) {  // only a failed allocation can raise here
        return ENOMEM;
    }
}

int CreateFileOnce(const std::string& path, std::string_view data, mode_t mode) noexcept {
    try {
        std::string temporary;
        if (const int error = WriteTemporary(path, data, mode, temporary); error != 0) return error;
        // link never replaces, unlike rename.
        const int error = ::link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST ? 0 : errno;
        ::unlink(temporary.c_str());
        if (error == 0) SyncFolder(path);
        return error;
    } catch (...) {  // only a failed allocation can raise here
        return ENOMEM;
    }
}

}  // namespace Core::Platform
