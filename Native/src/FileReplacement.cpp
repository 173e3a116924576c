#include "FileReplacement.h"

#include "IO/IFileSystem.h"
#include "MFileSpan.h"
#include "WinFileAPIWrapper.h"

#include <cerrno>

namespace {

Core::MString NewFileOf(const Core::MString& path) { return path + Core::MString(Core::kReplacementSuffix); }

}  // namespace

bool PutReplacementInPlace(const Core::MString& path) {
    const Core::MString replacement = NewFileOf(path);
    if (!WinFileAPIWrapper::FileExists(replacement)) {
        errno = ENOENT;
        return false;
    }
    for (int number = 2; number <= MFileSpan::kLastPartNumber; ++number) {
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
