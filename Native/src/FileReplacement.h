// Putting a file written beside the one it replaces in that file's place,
// or dropping it: the local file system's kPutInPlaceCommand and
// kDiscardReplacementCommand (IO/IFileSystem.h). A file may be stored in
// parts (MFileSpan.h); the parts go with it.
#pragma once

#include "String/MString.h"

// Renames path + kReplacementSuffix and its parts over path and its parts,
// the first part last, and removes the parts of the old file that the new
// one does not have. False (errno set) when the new file is missing or a
// rename failed.
bool PutReplacementInPlace(const Core::MString& path);

// Removes path + kReplacementSuffix and its parts; path stays untouched.
void DiscardReplacement(const Core::MString& path);
