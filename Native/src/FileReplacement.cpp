#include "FileReplacement.h"

#include "ConfinedPath.h"
#include "IO/IFileSystem.h"
#include "MFileSpan.h"
#include "WinFileAPIWrapper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

namespace {

Core::MString NewFileOf(const Core::MString& path) { return path + Core::MString(Core::kReplacementSuffix); }

constexpr size_t kRandomLetters = 6;

// The name of the file that entry is a replacement of by its form
// (".<name>.<six letters or digits>"); empty when it has not that form.
std::string_view ReplacedName(std::string_view entry) {
    if (entry.size() < kRandomLetters + 3 || entry.front() != '.') return {};
    const std::string_view letters = entry.substr(entry.size() - kRandomLetters);
    if (entry[entry.size() - kRandomLetters - 1] != '.') return {};
    if (!std::all_of(letters.begin(), letters.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return {};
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

}  // namespace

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

void RemoveLeftReplacements(int folder) {
    const int listed = ::dup(folder);
    if (listed < 0) return;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return;
    }
    std::vector<std::string> left;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name(entry->d_name);
        const std::string_view replaced = ReplacedName(name);
        if (replaced.empty() || replaced == "." || replaced == "..") continue;
        if (IsRegularFile(folder, name) && IsRegularFile(folder, std::string(replaced)) && CarriesMark(folder, name))
            left.push_back(name);
    }
    ::closedir(entries);
    for (const std::string& name : left) ::unlinkat(folder, name.c_str(), 0);
}
