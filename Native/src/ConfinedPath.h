// Writing below a folder without ever following a symbolic link below it:
// the folder that a restore or a plain-folder backup writes into may hold
// links put there by someone else, and a write through one would land
// wherever it points (as root: over any file of the system).
//
// The root folder itself is reached as the system reaches it; below it every
// folder is entered with openat(O_DIRECTORY | O_NOFOLLOW), every missing one
// made with mkdirat, and the file itself opened with O_NOFOLLOW (a new file
// with O_CREAT | O_EXCL, so that nothing planted meanwhile is written
// through). A link in the way fails with ELOOP, and LinkInWay() names it.
//
//     ConfinedPath at("/srv/rest", "/srv/rest/home/ann/a.txt");
//     if (at.Below()) descriptor = at.OpenFile(O_WRONLY | O_CREAT | O_TRUNC, 0666);
//
// The operations never raise: each answers -1 (or false) with errno set.
// Each thread keeps the folder it reached last open, so that the next file
// into that folder (or below it) is not walked to from the root again.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

class ConfinedPath {
public:
    ConfinedPath(std::string root, std::string_view path);

    // Whether the path lies below the root (the root itself is not below it).
    bool Below() const { return below_; }
    // The link met on the way, as a path; empty when none was.
    const std::string& LinkInWay() const { return linkInWay_; }

    // Opens the file at the path with flags (| O_NOFOLLOW | O_CLOEXEC), the
    // folders on the way made when flags hold O_CREAT. A creating open makes
    // a new file with O_EXCL and, where one is there, opens that instead
    // without O_CREAT (only a regular file: else EISDIR or EINVAL), unless
    // flags hold O_EXCL themselves (then EEXIST). The descriptor, or -1.
    int OpenFile(int flags, mode_t mode);
    // Renames the file at from, which lies in the same folder, over the path
    // (an entry there is replaced, a link itself and not what it points to).
    // False with errno set.
    bool RenameOver(const ConfinedPath& from);
    // Removes the file at the path. False with errno set.
    bool Remove();
    // Opens the folder at the path (O_RDONLY), made with every missing one
    // on the way when make is set. The descriptor, or -1.
    int OpenFolder(bool make);
    // Opens a file without a name (O_TMPFILE, for writing) in the folder
    // of the path, the folders on the way made: it goes with its last
    // descriptor unless Link names it. The descriptor, or -1 (EOPNOTSUPP,
    // EISDIR or EINVAL where the file system makes none).
    int OpenUnnamed(mode_t mode);
    // Gives the file without a name open at descriptor the path's name;
    // EEXIST when an entry has that name. False with errno set.
    bool Link(int descriptor);

private:
    // The folder reached by the first count components below the root,
    // made where missing when make is set; -1 on failure. The descriptor
    // stays this thread's last folder: valid until its next walk.
    int FolderAt(size_t count, bool make);
    int Refuse(size_t components);

    std::string root_;
    std::vector<std::string> components_;
    bool below_ = false;
    std::string linkInWay_;
};

// Gives the file without a name open at descriptor the entry name in the
// open folder: with AT_EMPTY_PATH where this process may, else through its
// /proc/self/fd link. False with errno set (EEXIST when the name is taken).
bool LinkUnnamedFile(int descriptor, int folder, const char* name);
// Whether LinkUnnamedFile can name files in this process at all.
bool CanLinkUnnamedFiles();
