// The log, job and temporary folders, made at every start when missing.
#pragma once

#include <string>

namespace MainProgram {

// Makes folder and every missing folder above it. A folder this makes is the
// user's own (0700), or, made by root, shared with the group the folder
// above it hands down (02770); folders already there keep their modes.
// Answers 0, or the errno of the step that failed.
int MakeWorkFolder(const std::string& folder);

}  // namespace MainProgram
