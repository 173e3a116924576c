/*
 * Picks the folder for the service's pid and output files and checks that it belongs to the
 * current user. The environment override comes first, then the root folder, the user's runtime
 * folder and a per-user name in /tmp.
 */
#include "ServiceIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ServiceIdentity {

std::string ServiceFolder() {
    if (const char* moved = std::getenv(kFolderVariable); moved != nullptr && *moved != '\0') return moved;
    if (::geteuid() == 0) return "/run/cairnstow";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
        return std::string(runtime) + "/cairnstow";
    return "/tmp/cairnstow-" + std::to_string(::geteuid());
}

int PrepareServiceFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat info {};
    // lstat looks at a link itself, so a link to a folder ends in ENOTDIR below instead of being
    // followed.
    if (::lstat(folder.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    // Another user who may write here could plant the pid file that stop trusts.
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return EPERM;
    return 0;
}

std::string OutputFile(const std::string& folder) { return folder + "/cwplansvc.out"; }

std::string PidFile(const std::string& folder) { return folder + "/cwplansvc.pid"; }

}  // namespace ServiceIdentity
