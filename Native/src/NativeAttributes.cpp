#include "NativeAttributes.h"

#include "IO/FileAttributes.h"

#include <sys/xattr.h>

#include <cerrno>

namespace NativeAttributes {

namespace {

constexpr const char* kMarkName = "user.cairnstow.archived";

}  // namespace

std::string ArchiveMark(const struct stat& state) {
    return std::to_string(state.st_mtim.tv_sec) + "." + std::to_string(state.st_mtim.tv_nsec) + " " +
           std::to_string(state.st_size);
}

bool IsArchived(const std::string& plainPath, bool follow, const struct stat& state) {
    char value[64];
    const ssize_t length = follow ? ::getxattr(plainPath.c_str(), kMarkName, value, sizeof value)
                                  : ::lgetxattr(plainPath.c_str(), kMarkName, value, sizeof value);
    return length > 0 && std::string_view(value, static_cast<size_t>(length)) == ArchiveMark(state);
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
        return ::setxattr(plainPath.c_str(), kMarkName, mark.data(), mark.size(), 0) == 0;
    }
    if (::removexattr(plainPath.c_str(), kMarkName) == 0) return true;
    return errno == ENODATA || errno == ENOTSUP;
}

mode_t ModeWithReadOnly(mode_t mode, bool readOnly) {
    mode &= 07777;
    return readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
}

}  // namespace NativeAttributes
