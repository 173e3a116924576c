#include "FileReplacement.h"

#include "ConfinedPath.h"
#include "IO/IFileSystem.h"
#include "MFileSpan.h"
#include "WinFileAPIWrapper.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <random>
#include <vector>

namespace {

Core::MString NewFileOf(const Core::MString& path) { return path + Core::MString(Core::kReplacementSuffix); }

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
