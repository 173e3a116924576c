/*
 * Makes a folder path level by level from the top, so that each parent stands before its child:
 * /a/b/c is tried as /a, /a/b and /a/b/c.
 */
#include "WorkFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace MainProgram {

int MakeWorkFolder(const std::string& folder) {
    const mode_t mode = ::geteuid() == 0 ? 02770 : 0700;
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string level = folder.substr(0, end);
        // A doubled or closing slash gives a level such as "/a/", already handled as "/a".
        if (!level.empty() && level.back() != '/') {
            if (::mkdir(level.c_str(), mode) == 0) {
                // The umask must not narrow the mode, nor drop the group bit.
                if (::chmod(level.c_str(), mode) != 0) return errno;
            } else if (errno != EEXIST) {
                return errno;
            } else {
                // EEXIST comes for a plain file too; stat follows links, so a link to a folder
                // passes.
                struct stat info {};
                if (::stat(level.c_str(), &info) != 0) return errno;
                if (!S_ISDIR(info.st_mode)) return ENOTDIR;
            }
        }
        if (end == std::string::npos) return 0;
    }
}

}  // namespace MainProgram
