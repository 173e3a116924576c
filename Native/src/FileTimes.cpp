/*
 * Converts between the kernel's timestamps and FILETIME in both directions: ReadFileTimes for
 * reading, ToUnixTimes to prepare a change.
 */
#include "FileTimes.h"

#include <fcntl.h>

namespace {

Core::FILETIME FromStatx(const struct statx_timestamp& stamp) {
    const timespec time{static_cast<time_t>(stamp.tv_sec), static_cast<long>(stamp.tv_nsec)};
    return Core::Platform::FileTimeFromUnix(time);
}

}  // namespace

bool ReadFileTimes(int folderDescriptor, const char* name, bool follow, Core::FILETIME* creation,
                   Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) {
    struct statx state {};
    int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    // Without this flag statx fails with ENOENT on an empty name instead of reading the descriptor
    // itself.
    if (name[0] == '\0') flags |= AT_EMPTY_PATH;
    if (::statx(folderDescriptor, name, flags, STATX_ATIME | STATX_MTIME | STATX_BTIME, &state) != 0) return false;
    // The mask tells which fields were filled; an unfilled stx_btime is zero and would read as
    // 1970.
    if (creation) *creation = FromStatx((state.stx_mask & STATX_BTIME) ? state.stx_btime : state.stx_mtime);
    if (lastAccess) *lastAccess = FromStatx(state.stx_atime);
    if (lastWrite) *lastWrite = FromStatx(state.stx_mtime);
    return true;
}

void ToUnixTimes(const Core::FILETIME* lastAccess, const Core::FILETIME* lastWrite, timespec (&times)[2]) {
    // With UTIME_OMIT in the nanoseconds the kernel ignores the seconds beside it.
    times[0] = lastAccess ? Core::Platform::UnixFromFileTime(*lastAccess) : timespec{0, UTIME_OMIT};
    times[1] = lastWrite ? Core::Platform::UnixFromFileTime(*lastWrite) : timespec{0, UTIME_OMIT};
}
