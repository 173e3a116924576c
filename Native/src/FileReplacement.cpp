#include "FileReplacement.h"

#include "ConfinedPath.h"
#include "IO/IFileSystem.h"
#include "MFileSpan.h"
#include "WinFileAPIWrapper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

namespace {

Core::MString NewFileOf(const Core::MString& path) { return path + Core::MString(Core::kReplacementSuffix); }

constexpr size_t kRandomLetters = 6;

bool IsLetters(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// The name of the file that entry is a replacement of by its form
// (".<name>.<six letters or digits>"); empty when it has not that form.
std::string_view ReplacedName(std::string_view entry) {
    if (entry.size() < kRandomLetters + 3 || entry.front() != '.') return {};
    const std::string_view letters = entry.substr(entry.size() - kRandomLetters);
    if (entry[entry.size() - kRandomLetters - 1] != '.') return {};
    if (!IsLetters(letters)) return {};
    return entry.substr(1, entry.size() - kRandomLetters - 2);
}

bool IsRegularFile(int folder, const std::string& name) {
    struct stat state {};
    return ::fstatat(folder, name.c_str(), &state, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(state.st_mode);
}

// Whether the entry, opened without following a link, carries the mark.
bool CarriesMark(int folder, const std::string& name) {
    const int file = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return false;
    char value[4];
    const bool marked = ::fgetxattr(file, kReplacementMark, value, sizeof value) >= 0;
    ::close(file);
    return marked;
}

// Whether the leftover candidate name in folder is a file that a run of this
// machine marked and that no live run holds: a live writer takes its lock
// before it marks and drops the mark before the lock, so a mark seen under
// our own lock was left by a run that died. True only while it is still the
// entry of that name.
bool IsDeadRunsTemporary(int folder, const std::string& name) {
    const int file = ::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return false;
    bool dead = false;
    struct stat opened {}, named {};
    if (::fstat(file, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(file, LOCK_EX | LOCK_NB) == 0) {
        std::array<char, 256> value{};
        const ssize_t length = ::fgetxattr(file, kReplacementMark, value.data(), value.size());
        dead = length > 0 && std::string_view(value.data(), static_cast<size_t>(length)) == ThisMachine() &&
               ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
               named.st_ino == opened.st_ino;
    }
    ::close(file);
    return dead;
}

// Removes from the open folder every entry whose name takes, as read in one
// pass first, so that the removals never disturb the listing.
template <class Takes>
void RemoveEntriesThat(int folder, Takes takes) {
    const int listed = ::dup(folder);
    if (listed < 0) return;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return;
    }
    std::vector<std::string> taken;
    while (const dirent* entry = ::readdir(entries))
        if (std::string name(entry->d_name); takes(name)) taken.push_back(std::move(name));
    ::closedir(entries);
    for (const std::string& name : taken) ::unlinkat(folder, name.c_str(), 0);
}

}  // namespace

std::string_view ArchiveOfTemporary(std::string_view entry) {
    // A part: ".<three digits>" after the first file's name.
    if (entry.size() > 4 && entry[entry.size() - 4] == '.' &&
        std::all_of(entry.end() - 3, entry.end(), [](char c) { return c >= '0' && c <= '9'; }))
        entry.remove_suffix(4);
    const std::string_view suffix(Core::kReplacementSuffix);
    if (!entry.ends_with(suffix)) return {};
    entry.remove_suffix(suffix.size());
    if (entry.size() < kRandomLetters + 2 || entry[entry.size() - kRandomLetters - 1] != '.') return {};
    if (!IsLetters(entry.substr(entry.size() - kRandomLetters))) return {};
    return entry.substr(0, entry.size() - kRandomLetters - 1);
}

const std::string& ThisMachine() {
    static const std::string machine = [] {
        std::string id;
        std::ifstream("/etc/machine-id") >> id;
        if (!id.empty()) return id;
        std::array<char, 256> host{};
        return ::gethostname(host.data(), host.size() - 1) == 0 ? std::string(host.data()) : std::string();
    }();
    return machine;
}

void RemoveLeftArchiveTemporaries(int folder, std::string_view archiveName) {
    if (archiveName.empty() || ThisMachine().empty()) return;
    RemoveEntriesThat(folder, [&](const std::string& name) {
        return ArchiveOfTemporary(name) == archiveName && IsRegularFile(folder, name) && IsDeadRunsTemporary(folder, name);
    });
}

bool PutReplacementInPlace(const Core::MString& path) { return PutReplacementInPlace(path, NewFileOf(path)); }

bool PutReplacementInPlace(const Core::MString& path, const Core::MString& replacement) {
    if (!WinFileAPIWrapper::FileExists(replacement)) {
        errno = ENOENT;
        return false;
    }
    // Only numbers that either side holds: the others have nothing to move.
    const std::vector<int> newParts = MFileSpan::LaterPartNumbers(replacement);
    std::vector<int> numbers;
    const std::vector<int> oldParts = MFileSpan::LaterPartNumbers(path);
    std::set_union(newParts.begin(), newParts.end(), oldParts.begin(), oldParts.end(), std::back_inserter(numbers));
    for (const int number : numbers) {
        const Core::MString newPart = MFileSpan::PartName(replacement, number);
        const Core::MString oldPart = MFileSpan::PartName(path, number);
        if (WinFileAPIWrapper::FileExists(newPart)) {
            if (!WinFileAPIWrapper::RenameFile(newPart, oldPart)) return false;
        } else {
            WinFileAPIWrapper::DeleteFile(oldPart);
        }
    }
    return WinFileAPIWrapper::RenameFile(replacement, path);
}

void DiscardReplacement(const Core::MString& path) { DiscardReplacement(path, NewFileOf(path)); }

void DiscardReplacement(const Core::MString& /*path*/, const Core::MString& replacement) {
    MFileSpan::RemoveLaterParts(replacement);
    WinFileAPIWrapper::DeleteFile(replacement);
}

std::string ReplacementNameBeside(const std::string& path) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    const size_t slash = path.rfind('/');
    std::string name = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".";
    for (int letter = 0; letter < 6; ++letter) name += kLetters[pick(random)];
    return name;
}

bool PutFileInPlace(const std::string& replacement, const std::string& path, const std::string& confinedRoot) {
    if (ConfinedPath at(confinedRoot, path); at.Below()) return at.RenameOver(ConfinedPath(confinedRoot, replacement));
    return WinFileAPIWrapper::RenameFile(Core::MString(replacement.c_str()), Core::MString(path.c_str()));
}

void DiscardFile(const std::string& replacement, const std::string& confinedRoot) {
    if (ConfinedPath at(confinedRoot, replacement); at.Below())
        at.Remove();
    else
        WinFileAPIWrapper::DeleteFile(Core::MString(replacement.c_str()));
}

int OpenUnnamedReplacement(const std::string& path, mode_t mode, const std::string& confinedRoot) {
    if (!CanLinkUnnamedFiles()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (ConfinedPath at(confinedRoot, path); at.Below()) return at.OpenUnnamed(mode);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int descriptor;
    do {
        descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

bool PutUnnamedInPlace(int descriptor, const std::string& path, const std::string& confinedRoot) {
    const auto link = [&](const std::string& name) {
        if (ConfinedPath at(confinedRoot, name); at.Below()) return at.Link(descriptor);
        return LinkUnnamedFile(descriptor, AT_FDCWD, name.c_str());
    };
    if (link(path)) return true;
    if (errno != EEXIST) return false;
    // Taken meanwhile: named beside it first, then renamed over it, so that
    // the entry there is replaced whole as any other replacement does.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string beside = ReplacementNameBeside(path);
        if (!link(beside)) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (PutFileInPlace(beside, path, confinedRoot)) return true;
        const int error = errno;
        DiscardFile(beside, confinedRoot);
        errno = error;
        return false;
    }
    return false;
}

void RemoveLeftReplacements(int folder) {
    RemoveEntriesThat(folder, [&](const std::string& name) {
        const std::string_view replaced = ReplacedName(name);
        if (replaced.empty() || replaced == "." || replaced == "..") return false;
        return IsRegularFile(folder, name) && IsRegularFile(folder, std::string(replaced)) && CarriesMark(folder, name);
    });
}
