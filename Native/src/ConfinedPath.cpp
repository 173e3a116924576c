#include "ConfinedPath.h"

#include "Platform/FileIO.h"
#include "WinFileAPIWrapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <utility>

namespace {

// The components of text split at "/", empty ones dropped.
std::vector<std::string> Components(std::string_view text) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= text.size()) {
        size_t to = text.find('/', from);
        if (to == std::string_view::npos) to = text.size();
        if (to > from) parts.emplace_back(text.substr(from, to - from));
        from = to + 1;
    }
    return parts;
}

bool IsLink(int folder, const char* name) {
    struct stat state {};
    return ::fstatat(folder, name, &state, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(state.st_mode);
}

}  // namespace

ConfinedPath::ConfinedPath(std::string root, std::string_view path) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    if (root_.empty()) return;
    const std::string prefix = root_ == "/" ? root_ : root_ + "/";
    if (path.substr(0, prefix.size()) != prefix) return;
    components_ = Components(path.substr(prefix.size()));
    for (const std::string& part : components_)
        if (part == "." || part == "..") return;  // never leaves the root, never a second name for it
    below_ = !components_.empty();
}

int ConfinedPath::Refuse(size_t components) {
    linkInWay_ = root_ == "/" ? std::string() : root_;
    for (size_t at = 0; at < components; ++at) linkInWay_ += "/" + components_[at];
    errno = ELOOP;
    return -1;
}

namespace {

// The folders this thread reached last, held open level by level: a restore
// writes its files one after another into the same few folders, and each
// walk from the root would enter (and try to make) every folder on the way
// again. A later path with the same root starts from the deepest folder it
// shares with them, while that folder still has a name (one removed
// meanwhile is walked to afresh).
struct LastFolder {
    std::string root;
    std::vector<std::string> components;
    std::vector<Core::Platform::FileDescriptor> levels;  // the root, then one per component

    // How many levels serve the first count components of other (root
    // included); 0 when none do.
    size_t Serving(const std::string& otherRoot, const std::vector<std::string>& other, size_t count) const {
        if (levels.empty() || root != otherRoot) return 0;
        const size_t limit = std::min(components.size(), count);
        size_t shared = 0;
        while (shared < limit && components[shared] == other[shared]) ++shared;
        struct stat state {};
        if (::fstat(levels[shared].Get(), &state) != 0 || state.st_nlink == 0) return 0;
        return shared + 1;
    }

    void Keep(size_t count) {
        levels.resize(count);
        components.resize(count == 0 ? 0 : count - 1);
    }
};

thread_local LastFolder lastFolder;

}  // namespace

int ConfinedPath::FolderAt(size_t count, bool make) {
    const size_t serving = lastFolder.Serving(root_, components_, count);
    lastFolder.Keep(serving);
    if (serving == 0) {
        const auto openRoot = [&] { return ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); };
        Core::Platform::FileDescriptor rootFolder(openRoot());
        // The root is the user's choice, made as the system resolves it.
        if (!rootFolder.IsOpen() && errno == ENOENT && make &&
            WinFileAPIWrapper::ForceDirectories(Core::MString(root_.c_str())))
            rootFolder = Core::Platform::FileDescriptor(openRoot());
        if (!rootFolder.IsOpen()) return -1;
        lastFolder.root = root_;
        lastFolder.levels.push_back(std::move(rootFolder));
    }
    for (size_t at = lastFolder.components.size(); at < count; ++at) {
        const int folder = lastFolder.levels.back().Get();
        const char* name = components_[at].c_str();
        if (make && ::mkdirat(folder, name, 0777) != 0 && errno != EEXIST) return -1;
        Core::Platform::FileDescriptor next(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsOpen()) {
            const int error = errno;
            if ((error == ELOOP || error == ENOTDIR) && IsLink(folder, name)) return Refuse(at + 1);
            errno = error;
            return -1;
        }
        lastFolder.levels.push_back(std::move(next));
        lastFolder.components.push_back(components_[at]);
    }
    return lastFolder.levels.back().Get();
}

int ConfinedPath::OpenFolder(bool make) {
    if (!below_) {
        errno = EINVAL;
        return -1;
    }
    const int folder = FolderAt(components_.size(), make);
    return folder < 0 ? -1 : ::dup(folder);  // the caller's own; the held one stays
}

bool ConfinedPath::RenameOver(const ConfinedPath& from) {
    if (!below_) {
        errno = EINVAL;
        return false;
    }
    const int folder = FolderAt(components_.size() - 1, false);
    if (folder < 0) return false;
    const bool sameFolder = from.below_ && from.root_ == root_ && from.components_.size() == components_.size() &&
                            std::equal(components_.begin(), components_.end() - 1, from.components_.begin());
    if (!sameFolder) {
        errno = EXDEV;
        return false;
    }
    return ::renameat(folder, from.components_.back().c_str(), folder, components_.back().c_str()) == 0;
}

bool ConfinedPath::Remove() {
    if (!below_) {
        errno = EINVAL;
        return false;
    }
    const int folder = FolderAt(components_.size() - 1, false);
    return folder >= 0 && ::unlinkat(folder, components_.back().c_str(), 0) == 0;
}

int ConfinedPath::OpenFile(int flags, mode_t mode) {
    if (!below_) {
        errno = EINVAL;
        return -1;
    }
    const bool create = (flags & O_CREAT) != 0;
    const int folder = FolderAt(components_.size() - 1, create);
    if (folder < 0) return -1;
    const char* name = components_.back().c_str();
    const int base = flags | O_NOFOLLOW | O_CLOEXEC;
    int descriptor = -1;
    bool existing = false;
    do {
        if (create) {
            descriptor = ::openat(folder, name, (base | O_EXCL) & ~O_TRUNC, mode);
            if (descriptor >= 0 || errno != EEXIST || (flags & O_EXCL) != 0) break;
        }
        // An entry is there: only a regular file of that name is opened, never
        // a link, and never a pipe that would wait for its other end.
        existing = true;
        descriptor = ::openat(folder, name, (base & ~(O_CREAT | O_EXCL)) | O_NONBLOCK, 0);
        if (descriptor < 0 && create && errno == ENOENT) continue;  // gone meanwhile: create afresh
        break;
    } while (true);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ELOOP && IsLink(folder, name)) return Refuse(components_.size());
        errno = error;
        return -1;
    }
    if (!existing) return descriptor;  // made just now with O_EXCL: a regular file, blocking
    struct stat state {};
    if (::fstat(descriptor, &state) != 0 || !S_ISREG(state.st_mode)) {
        const bool folderThere = S_ISDIR(state.st_mode);
        ::close(descriptor);
        errno = folderThere ? EISDIR : EINVAL;
        return -1;
    }
    // Blocking again for the writes that follow.
    if ((flags & O_NONBLOCK) == 0) ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

int ConfinedPath::OpenUnnamed(mode_t mode) {
    if (!below_) {
        errno = EINVAL;
        return -1;
    }
    const int folder = FolderAt(components_.size() - 1, true);
    if (folder < 0) return -1;
    int descriptor;
    do {
        descriptor = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

bool ConfinedPath::Link(int descriptor) {
    if (!below_) {
        errno = EINVAL;
        return false;
    }
    const int folder = FolderAt(components_.size() - 1, false);
    return folder >= 0 && LinkUnnamedFile(descriptor, folder, components_.back().c_str());
}

namespace {

// Whether linkat with AT_EMPTY_PATH was refused once (it needs
// CAP_DAC_READ_SEARCH on most kernels): then only the /proc link is tried.
std::atomic<bool> emptyPathRefused{false};

}  // namespace

bool LinkUnnamedFile(int descriptor, int folder, const char* name) {
    if (!emptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(descriptor, "", folder, name, AT_EMPTY_PATH) == 0) return true;
        if (errno != ENOENT && errno != EPERM) return false;
        emptyPathRefused.store(true, std::memory_order_relaxed);
    }
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    return ::linkat(AT_FDCWD, link.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0;
}

bool CanLinkUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}
