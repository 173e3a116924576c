// The walk over one source file system, entry by entry, that prepares the
// job's per-file operation for each entry (MFileSystemIterator).
#pragma once

#include "FileSystemOperation.h"

#include "IO/IFileSystem.h"
#include "Object/IObject.h"
#include "Object/MReference.h"

// Virtual operations after IObject's: First, Next, GetOperation, GetSource,
// GetTarget.
class IFileSystemIterator : public Core::IObject {
public:
    using FileSystemRef = Core::MReference<Core::IFileSystem>;

    // Stands on the first entry; false when there is none.
    virtual bool First() = 0;
    // Stands on the following entry; false when the walk is over.
    virtual bool Next() = 0;
    // The operation prepared for the current entry; the empty handle when
    // the iterator has no operation.
    virtual FileSystemOperationRef GetOperation() = 0;
    // The source file system, standing on the current entry.
    virtual FileSystemRef GetSource() = 0;
    // The target file system; may be empty.
    virtual FileSystemRef GetTarget() = 0;
};

using FileSystemIteratorRef = Core::MReference<IFileSystemIterator>;
