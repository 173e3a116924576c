#include "FileReplacement.h"

#include "IO/IFileSystem.h"
#include "MFileSpan.h"
#include "WinFileAPIWrapper.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

namespace {

Core::MString NewFileOf(const Core::MString& path) { return path + Core::MString(Core::kReplacementSuffix); }

}  // namespace

bool PutReplacementInPlace(const Core::MString& path) {
    const Core::MString replacement = NewFileOf(path);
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

void DiscardReplacement(const Core::MString& path) {
    const Core::MString replacement = NewFileOf(path);
    MFileSpan::RemoveLaterParts(replacement);
    WinFileAPIWrapper::DeleteFile(replacement);
}
