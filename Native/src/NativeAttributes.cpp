/*
 * Converts between a file's stat state and the attribute word, with an extended attribute standing
 * in for the archive bit. IsArchived and IsArchivedAt compare the stored mark with the one
 * ArchiveMark builds from the state, and their answer goes into FromState; SetArchived stores that
 * same text. The one shared state is an atomic flag that turns the folder-relative call off for
 * the whole process once it is refused.
 */
#include "NativeAttributes.h"

#include "IO/FileAttributes.h"

#include "PathAt.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace NativeAttributes {

namespace {

constexpr const char* kMarkName = "user.cairnstow.archived";

// getxattrat (Linux 6.13): the attribute of an entry named relative to a
// folder, without the walk of a whole path. Its number is the same on every
// architecture of the common table.
#ifdef SYS_getxattrat
constexpr long kGetXattrAt = SYS_getxattrat;
#else
constexpr long kGetXattrAt = 464;
#endif

// Read by the kernel as raw memory, its size passed along: the order and widths of the fields must
// stay as they are.
struct XattrArgs {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// False once the system has refused the call (an older kernel, a filter).
std::atomic<bool> xattrAtAvailable{true};

// The mark's value read relative to the folder; -1 with errno, or -2 when
// the call is not available.
ssize_t MarkAt(int folderDescriptor, const char* name, bool follow, char* value, size_t size) {
    // Relaxed order is enough, as the flag guards no other data: a thread that sees the change
    // late only makes one more refused call.
    if (!xattrAtAvailable.load(std::memory_order_relaxed)) return -2;
    XattrArgs args{reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
    const long length = ::syscall(kGetXattrAt, folderDescriptor, name, follow ? 0 : AT_SYMLINK_NOFOLLOW, kMarkName,
                                  &args, sizeof args);
    // These errors are taken as a refusal of the call itself. Others, such as ENODATA for a file
    // without the mark, stay -1 and count as not archived.
    if (length < 0 && (errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG)) {
        xattrAtAvailable.store(false, std::memory_order_relaxed);
        return -2;
    }
    return length;
}

bool HoldsMark(const char* value, ssize_t length, const struct stat& state) {
    return length > 0 && std::string_view(value, static_cast<size_t>(length)) == ArchiveMark(state);
}

}  // namespace

std::string ArchiveMark(const struct stat& state) {
    // 1700000000 s, 5 ns and 42 bytes give "1700000000.5 42". The nanoseconds are not padded,
    // which is harmless because the text is only compared whole. Another format would make every
    // stored mark stale.
    return std::to_string(state.st_mtim.tv_sec) + "." + std::to_string(state.st_mtim.tv_nsec) + " " +
           std::to_string(state.st_size);
}

bool IsArchived(const std::string& plainPath, bool follow, const struct stat& state) {
    // The longest mark needs 51 bytes (20 + 1 + 9 + 1 + 20). A longer value fails with ERANGE and
    // so is no match.
    char value[64];
    const ssize_t length = follow ? ::getxattr(plainPath.c_str(), kMarkName, value, sizeof value)
                                  : ::lgetxattr(plainPath.c_str(), kMarkName, value, sizeof value);
    return HoldsMark(value, length, state);
}

bool IsArchivedAt(int folderDescriptor, const char* name, bool follow, const struct stat& state) {
    char value[64];
    const ssize_t length = MarkAt(folderDescriptor, name, follow, value, sizeof value);
    if (length == -2) return IsArchived(PlainPathAt(folderDescriptor, name), follow, state);
    return HoldsMark(value, length, state);
}

uint32_t FromState(const struct stat& state, std::string_view name, bool archived) {
    uint32_t bits = 0;
    if (S_ISDIR(state.st_mode)) bits |= Core::Attrib::Directory;
    if ((state.st_mode & S_IWUSR) == 0) bits |= Core::Attrib::ReadOnly;
    if (!name.empty() && name.front() == '.') bits |= Core::Attrib::Hidden;
    if (!archived) bits |= Core::Attrib::Archive;
    return bits == 0 ? Core::Attrib::Normal : bits;
}

bool SetArchived(const std::string& plainPath, const struct stat& state, bool archived) {
    if (archived) {
        const std::string mark = ArchiveMark(state);
        // Writing an extended attribute leaves the modification time alone, so the mark does not
        // outdate itself.
        return ::setxattr(plainPath.c_str(), kMarkName, mark.data(), mark.size(), 0) == 0;
    }
    if (::removexattr(plainPath.c_str(), kMarkName) == 0) return true;
    return errno == ENODATA || errno == ENOTSUP;
}

mode_t ModeWithReadOnly(mode_t mode, bool readOnly) {
    // Drops the file type and keeps the setuid, setgid and sticky bits: 0100644 becomes 0444 for
    // read-only, and 0444 becomes 0644 otherwise.
    mode &= 07777;
    return readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
}

}  // namespace NativeAttributes
