// The rule of a backup whose target names no replace rule: a plain copy is
// kept current. A file the target already holds is written again when its
// source changed since it was copied: the sizes differ, or the last-write
// times do (the copy carries its source's last-write time, so equal times
// mean the same version). A file cut short by an earlier run differs in
// size and is written again too.
#pragma once

#include "IReplaceStrategy.h"

class MReplaceChanged : public IReplaceStrategy {
public:
    // True when the target does not hold P, when P is no stored file whose
    // size and times can be read, or when its size or last-write time
    // differs from the source's current entry. Reads the target file's
    // metadata through a stream opened for reading; the target file system
    // does not move.
    bool ShouldReplace(const Core::MPathString& path, FileSystemRef source, FileSystemRef target) override;
};
