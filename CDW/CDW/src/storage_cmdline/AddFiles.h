// The "addfile" action: local files into the open disc session.
#pragma once

#include "ResultFile.h"

#include <string>

class MStorageFileSystem;

// Adds every regular file that pattern (a path whose last part may hold
// wildcards) matches, in the order the folder lists them. With original, the
// driver is asked to add each file, and each folder with its tree, itself, by
// its path exactly as given; without, each
// file's data is copied into a new session file of the file's name. A failure
// with one file does not stop the others; the answer keeps the last failure.
// No match answers the system's code and text for a missing file.
CommandAnswer AddFiles(MStorageFileSystem& storage, const std::string& pattern, bool original);
