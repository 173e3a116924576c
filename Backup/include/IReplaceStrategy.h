// Whether a file about to be written replaces what the target already holds.
//
// Every strategy first checks its arguments: an empty target path raises
// "81953462,target path unknown", an empty source file system "32424334,source
// fs null", an empty target file system "32037907,target fs null" (each
// followed by ", " and the system's error text).
#pragma once

#include "IO/IFileSystem.h"
#include "IO/MPathString.h"
#include "Object/IObject.h"
#include "Object/MReference.h"

class IReplaceStrategy : public Core::IObject {
public:
    using FileSystemRef = Core::MReference<Core::IFileSystem>;

    // True when the file at target path P is to be written; false when the
    // file in the target stays and the source file is skipped. The source
    // file system stands on the source file (its current entry).
    virtual bool ShouldReplace(const Core::MPathString& path, FileSystemRef source, FileSystemRef target) = 0;

protected:
    // The argument checks shared by every strategy.
    static void CheckArguments(const Core::MPathString& path, const FileSystemRef& source, const FileSystemRef& target);
};

using ReplaceStrategyRef = Core::MReference<IReplaceStrategy>;
