/*
 * Carries out file operations by turning a path into a PathAt and handing its folder and name to
 * an *at system call. The PathAt owns the folder descriptor, so it has to live until the last call
 * that uses it. EntryState settles whether a link or its target is meant, and its followed flag
 * travels with the state to AttributesOf, so that the archive mark is read from the same file as
 * the state.
 */
#include "WinFileAPIWrapper.h"

#include "IO/FileAttributes.h"
#include "NativeAttributes.h"
#include "PathAt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// The last component of a path: what decides whether it is hidden.
std::string_view LastComponent(std::string_view path) {
    // "/a/.b" gives ".b", but "/a/.b/" gives an empty text, which does not count as hidden.
    const size_t separator = path.rfind('/');
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}


}  // namespace

int WinFileAPIWrapper::CreateFile(const Core::MString& path, int flags, mode_t mode) {
    const PathAt at(path.view());
    if (!at.Valid()) return -1;
    int descriptor;
    // An open that waits, on a FIFO for instance, can be broken off by a signal handler; that is
    // no failure of the path, so it is tried again.
    do {
        descriptor = ::openat(at.Folder(), at.Name(), flags | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

bool WinFileAPIWrapper::CreateDirectory(const Core::MString& path) {
    const PathAt at(path.view());
    return at.Valid() && ::mkdirat(at.Folder(), at.Name(), 0777) == 0;
}

bool WinFileAPIWrapper::RemoveDirectory(const Core::MString& path) {
    const PathAt at(path.view());
    // AT_REMOVEDIR makes unlinkat act as rmdir, which refuses a folder that still has entries.
    return at.Valid() && ::unlinkat(at.Folder(), at.Name(), AT_REMOVEDIR) == 0;
}

bool WinFileAPIWrapper::DeleteFile(const Core::MString& path) {
    const PathAt at(path.view());
    return at.Valid() && ::unlinkat(at.Folder(), at.Name(), 0) == 0;
}

bool WinFileAPIWrapper::RenameFile(const Core::MString& from, const Core::MString& to) {
    const PathAt source(from.view());
    const PathAt target(to.view());
    return source.Valid() && target.Valid() && ::renameat(source.Folder(), source.Name(), target.Folder(), target.Name()) == 0;
}

int WinFileAPIWrapper::OpenFolder(const Core::MString& path) {
    // O_DIRECTORY makes the open fail with ENOTDIR for anything but a folder.
    return CreateFile(path, O_RDONLY | O_DIRECTORY, 0);
}

bool WinFileAPIWrapper::EntryState(int folderDescriptor, const char* name, struct stat& state, bool& followed) {
    followed = false;
    if (::fstatat(folderDescriptor, name, &state, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISLNK(state.st_mode)) return true;
    struct stat target {};
    // A link to a folder, or one whose target is gone, keeps the link's own state and still
    // succeeds. Callers that test S_ISDIR therefore do not take a linked folder for a folder, and
    // a walk of the tree does not descend through it.
    if (::fstatat(folderDescriptor, name, &target, 0) == 0 && S_ISREG(target.st_mode)) {
        state = target;
        followed = true;
    }
    return true;
}

bool WinFileAPIWrapper::EntryState(const Core::MString& path, struct stat& state, bool& followed) {
    const PathAt at(path.view());
    return at.Valid() && EntryState(at.Folder(), at.Name(), state, followed);
}

uint32_t WinFileAPIWrapper::GetFileAttributes(const Core::MString& path, struct stat* stateOut) {
    const PathAt at(path.view());
    struct stat state {};
    bool followed = false;
    if (!at.Valid() || !EntryState(at.Folder(), at.Name(), state, followed)) return kInvalidAttributes;
    // On failure the caller's state is left as it was.
    if (stateOut != nullptr) *stateOut = state;
    return AttributesOf(at.Folder(), at.Name(), LastComponent(path.view()), state, followed);
}

uint32_t WinFileAPIWrapper::AttributesOf(int folderDescriptor, const char* name, std::string_view displayName,
                                         const struct stat& state, bool followed) {
    const bool archived = NativeAttributes::IsArchivedAt(folderDescriptor, name, followed, state);
    return NativeAttributes::FromState(state, displayName, archived);
}

bool WinFileAPIWrapper::SetFileAttributes(const Core::MString& path, uint32_t attributes, const struct stat* known) {
    const PathAt at(path.view());
    if (!at.Valid()) return false;
    struct stat state {};
    // The state of a file or folder is what following a link to it gives.
    if (known != nullptr && (S_ISREG(known->st_mode) || S_ISDIR(known->st_mode)))
        state = *known;
    else if (::fstatat(at.Folder(), at.Name(), &state, 0) != 0)
        return false;
    const mode_t mode = NativeAttributes::ModeWithReadOnly(state.st_mode, (attributes & Core::Attrib::ReadOnly) != 0);
    // The call is skipped when the bits already fit, as chmod fails for a caller who does not own
    // the file even when nothing would change.
    if (mode != (state.st_mode & 07777) && ::fchmodat(at.Folder(), at.Name(), mode, 0) != 0) return false;
    // The sense is reversed: a clear Archive bit means archived, so the mark is written; a set one
    // removes it.
    const bool archived = (attributes & Core::Attrib::Archive) == 0;
    // A chmod changes neither modification time nor size, so the state read before it still yields
    // the right mark.
    return NativeAttributes::SetArchived(at.PlainPath(), state, archived);
}

bool WinFileAPIWrapper::ForceDirectories(const Core::MString& path) {
    const std::string_view text = path.view();
    if (text.empty() || text.front() != '/') return false;
    // The folders are made top down; each level is a path of its own, so a
    // level beyond the long-path length is reached by the walk.
    size_t end = 1;
    // For "/a//b" end stops at 2 (level "/a"), at 3, where the empty component is skipped, and at
    // 5 (level "/a//b"). "/" alone has no level to make and succeeds.
    while (end <= text.size()) {
        end = text.find('/', end);
        if (end == std::string_view::npos) end = text.size();
        if (end > 1 && text[end - 1] != '/') {
            const Core::MString level(text.substr(0, end));
            struct stat state {};
            bool followed = false;
            // EEXIST covers a folder that someone else makes between the look and the creation. A
            // file in the middle is passed over too, and the level below it then fails with
            // ENOTDIR.
            if (!EntryState(level, state, followed) && !CreateDirectory(level) && errno != EEXIST) return false;
        }
        ++end;
    }
    return true;
}

bool WinFileAPIWrapper::FileExists(const Core::MString& path) {
    struct stat state {};
    bool followed = false;
    // True also for a link to a folder and for a broken link, since EntryState gives the link's
    // own state for both.
    return EntryState(path, state, followed) && !S_ISDIR(state.st_mode);
}
