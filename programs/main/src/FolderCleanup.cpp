/*
 * Empties a folder tree after checking that the folder may be emptied at all. Both entry points
 * run EmptyUnlessRefused under a guard that keeps exceptions in; it asks CleanupRefusal first,
 * then opens the folder and hands the descriptor to the recursive EmptyOpenFolder. The walk works
 * on open descriptors and entry names, not on full paths, and carries the starting folder's device
 * along to recognise mount points.
 */
#include "FolderCleanup.h"

#include "MainServices.h"

#include "Object/Exception.h"
#include "Object/Trace.h"
#include "Platform/NamedLock.h"
#include "Platform/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace MainProgram {

namespace {

constexpr int kDeleteFailed = 99282781;

// The real path of folder, or folder itself when it cannot be resolved.
std::string RealPath(const std::string& folder) {
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) return folder;
    return resolved;
}

// "/data//" becomes "/data", while "/" stays as it is. Comparing paths as text relies on this
// form.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// True when ancestor is path or a folder above it.
bool IsSameOrAbove(const std::string& ancestor, const std::string& path) {
    // Both paths must be resolved and without a trailing slash. "/srv/cw" is above "/srv/cw/data",
    // because the character at index 7 is "/", but not above "/srv/cwold", where it is "o". The
    // root needs its own test, as no second slash follows it.
    if (ancestor == path || ancestor == "/") return true;
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 &&
           path[ancestor.size()] == '/';
}

// $HOME and the account's own home folder, where known.
std::vector<std::string> HomeFolders() {
    std::vector<std::string> homes;
    // HOME can be set to something other than the account's folder, so both are collected. A value
    // that is no absolute path is ignored.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') homes.emplace_back(home);
    if (const passwd* account = ::getpwuid(::geteuid()); account != nullptr && account->pw_dir != nullptr &&
                                                         account->pw_dir[0] == '/')
        homes.emplace_back(account->pw_dir);
    return homes;
}

void LogDeleteFailure(int error) {
    Core::LogError(kDeleteFailed, "Delete failed", error);
}

// Empties the folder open at descriptor (taken over), staying on device.
void EmptyOpenFolder(int descriptor, dev_t device) {
    // From here on the listing owns the descriptor and closedir closes it; only when fdopendir
    // fails must it be closed by hand.
    DIR* listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        ::close(descriptor);
        return;
    }
    const int folder = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // This describes a link itself and not its target, so a link to a folder is unlinked below
        // like a file and not entered.
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (info.st_dev != device) continue;
            // A read-only sub-folder could not give up its entries.
            if ((info.st_mode & S_IWUSR) == 0) ::fchmodat(folder, name.c_str(), info.st_mode | S_IRWXU, 0);
            // If the entry has been swapped for a link since it was examined, this open fails and
            // the entry is left.
            const int child = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) continue;
            // The call closes child. It has to come before the removal, which fails on a folder
            // that still holds something, so a sub-folder with leftovers stays.
            EmptyOpenFolder(child, device);
            ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
            continue;
        }
        if (::unlinkat(folder, name.c_str(), 0) != 0) {
            LogDeleteFailure(errno);
        } else if (Core::SimErr(kDeleteFailed)) {
            // The file is already gone at this point; only the log entry of a failure is
            // simulated.
            Core::LogException("99282781,Delete failed (Simulated Error)");
        }
    }
    ::closedir(listing);
}

void EmptyUnlessRefused(const std::string& folder, const std::vector<std::string>& protectedFolders) {
    if (const std::string refusal = CleanupRefusal(folder, protectedFolders); !refusal.empty()) {
        Core::LogError(kDeleteFailed, "Delete refused for " + folder + ": " + refusal);
        return;
    }
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A folder that does not exist passes CleanupRefusal and ends here without a log entry.
    if (descriptor < 0) return;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        ::close(descriptor);
        return;
    }
    EmptyOpenFolder(descriptor, info.st_dev);
}

}  // namespace

std::string CleanupRefusal(const std::string& folder, const std::vector<std::string>& protectedFolders) {
    if (folder.empty() || folder.front() != '/') return "not an absolute path";
    const std::string real = WithoutTrailingSlash(RealPath(folder));
    if (real == "/") return "the root folder";
    for (const std::string& home : HomeFolders())
        if (real == WithoutTrailingSlash(RealPath(home))) return "the home folder";
    if (real == WithoutTrailingSlash(RealPath(Core::Platform::ExecutableFolder()))) return "the program folder";
    for (const std::string& kept : protectedFolders) {
        if (kept.empty()) continue;
        // Only the direction upwards is refused: with "/var/cw/data" protected, "/var/cw" may not
        // be emptied, but "/var/cw/data/tmp" may.
        if (IsSameOrAbove(real, WithoutTrailingSlash(RealPath(kept)))) return "it holds " + kept;
    }
    return {};
}

void DeleteFolderContents(const std::string& folder) {
    Core::GuardedNoThrow(kDeleteFailed, [&] { EmptyUnlessRefused(folder, {}); });
}

void EmptyTemporaryFolder(const std::string& folder, const std::vector<std::string>& protectedFolders) {
    Core::GuardedNoThrow(kDeleteFailed, [&] {
        if (Core::Platform::NamedLock::IsHeld(kJobLock)) return;
        EmptyUnlessRefused(folder, protectedFolders);
    });
}

}  // namespace MainProgram
