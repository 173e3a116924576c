/*
 * Finds the user's home folder and login name, and makes folder paths level by level. The
 * environment is asked first for the home folder, and the account database only when that gives no
 * absolute path.
 */
#include "EnvironmentFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace Core::Platform {

std::string AbsolutePathFromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

std::string HomeFolder() {
    std::string home = AbsolutePathFromEnvironment("HOME");
    if (!home.empty()) return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // An account without an entry is no error for getpwuid_r: it answers 0 and leaves found null,
    // so both are tested. The entry's strings lie in buffer and are copied out before it goes.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        home = found->pw_dir;
    return home;
}

std::string LoginName() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return found->pw_name;
}

int MakeFolders(const std::string& path, mode_t mode) {
    if (path.empty() || path.front() != '/') return EINVAL;
    // The search starts behind the root slash: "/a/b" makes "/a", then "/a/b" once no further
    // slash is found.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string level = path.substr(0, end);
        if (::mkdir(level.c_str(), mode) == 0) {
            // Only a folder made here gets its mode set; one that exists keeps its own.
            if (::chmod(level.c_str(), mode) != 0) return errno;
        } else if (errno == EEXIST) {
            struct stat info {};
            if (::stat(level.c_str(), &info) != 0) return errno;
            if (!S_ISDIR(info.st_mode)) return ENOTDIR;
        } else {
            return errno;
        }
        if (end == std::string::npos) return 0;
    }
}

}  // namespace Core::Platform
