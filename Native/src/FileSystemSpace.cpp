#include "FileSystemSpace.h"

#include "Platform/MountTable.h"
#include "WinFileAPIWrapper.h"

#include <fcntl.h>
#include <cerrno>
#include <string>
#include <unistd.h>

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace {

// The magic number of udf, which linux/magic.h lacks.
constexpr long kUdfMagic = 0x15013346;

bool IsCdMagic(long magic) { return magic == ISOFS_SUPER_MAGIC || magic == kUdfMagic; }

}  // namespace

// A descriptor of path, or of its nearest folder that exists: a folder that
// a backup is about to make lies on the file system of the folder above it.
static int OpenNearest(std::string path) {
    for (;;) {
        const int descriptor = WinFileAPIWrapper::CreateFile(Core::MString(path.c_str()), O_PATH, 0);
        if (descriptor >= 0 || errno != ENOENT) return descriptor;
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path.size() <= 1) return -1;
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
}

// The file system of path, reached at any path length.
static bool FileSystemOf(const std::string& path, struct statfs& state) {
    const int descriptor = OpenNearest(path);
    if (descriptor < 0) return false;
    const bool read = ::fstatfs(descriptor, &state) == 0;
    ::close(descriptor);
    return read;
}

int64_t LargestFileAt(const std::string& path) {
    struct statfs state {};
    if (!FileSystemOf(path, state)) return 0;
    if (state.f_type == MSDOS_SUPER_MAGIC || IsCdMagic(state.f_type)) return Core::Platform::LargestFileForType("vfat");
    return Core::Platform::LargestFileForType("");
}

bool IsOnCd(const std::string& path) {
    struct statfs state {};
    return FileSystemOf(path, state) && IsCdMagic(state.f_type);
}

int64_t FreeSpaceAt(const std::string& path) {
    const int descriptor = OpenNearest(path);
    if (descriptor < 0) return -1;
    struct statvfs state {};
    const bool read = ::fstatvfs(descriptor, &state) == 0;
    ::close(descriptor);
    return read ? static_cast<int64_t>(state.f_bavail) * static_cast<int64_t>(state.f_frsize) : -1;
}
