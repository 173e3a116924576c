// "Older": a file replaces the target's file of the same name only when its
// last-write time is strictly later; equal times keep the target file, and
// creation and access times play no part. A backup that holds no times (an
// archive keeps none) cannot be older or newer: its file replaces the
// target's where the two differ in size or content.
#pragma once

#include "IReplaceStrategy.h"

class MReplaceOlder : public IReplaceStrategy {
public:
    // True when the target does not hold P. For a source entry without a
    // last-write time: true when the target's file at P differs from it in
    // size or in a byte (each read through a stream of its own; the target
    // file system does not move). Otherwise: true when the entry of P's
    // parent named exactly like P (names differing in case are other files)
    // is older than the source's current entry; false when it is not, or
    // when no entry of that name is listed. Moves the target file system to
    // P's parent to find the entry and back to its former folder before it
    // answers (a failure on the way may leave it on P's parent).
    bool ShouldReplace(const Core::MPathString& path, FileSystemRef source, FileSystemRef target) override;
};
