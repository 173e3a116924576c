#include "GuardedFolders.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether only root or this process's user can change the folder's entries.
bool OnlyOursCanChange(const struct stat& folder) {
    const uid_t self = ::geteuid();
    return (folder.st_uid == 0 || folder.st_uid == self) && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string FirstFolderOthersCanChange(const std::string& folder) {
    if (folder.empty() || folder.front() != '/') return folder;
    std::string at = "/";
    struct stat state {};
    if (::stat(at.c_str(), &state) != 0) return folder;
    if (!OnlyOursCanChange(state)) return at;
    size_t from = 1;
    while (from < folder.size()) {
        size_t to = folder.find('/', from);
        if (to == std::string::npos) to = folder.size();
        if (to > from) {
            if (at != "/") at += '/';
            at.append(folder, from, to - from);
            // A missing folder is made by the restore, below folders that
            // only ours can change.
            if (::stat(at.c_str(), &state) != 0 || !S_ISDIR(state.st_mode)) return folder;
            if (!OnlyOursCanChange(state)) return at;
        }
        from = to + 1;
    }
    return folder;
}
