// "Older": a file replaces the target's file of the same name only when its
// last-write time is strictly later; equal times keep the target file, and
// creation and access times play no part.
#pragma once

#include "IReplaceStrategy.h"

class MReplaceOlder : public IReplaceStrategy {
public:
    // True when the target does not hold P, or when the entry of P's parent
    // named exactly like P (names differing in case are other files) is older
    // than the source's current entry; false when it is not, or when no entry
    // of that name is listed. Moves the target file system to P's parent to
    // find the entry and back to its former folder before it answers (a
    // failure on the way may leave it on P's parent).
    bool ShouldReplace(const Core::MPathString& path, FileSystemRef source, FileSystemRef target) override;
};
