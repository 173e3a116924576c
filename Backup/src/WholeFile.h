// Whole-file reads by path. (The job status, request and action files are
// written through JobSideFiles.h; files saved rarely go through the core's
// ReplaceFile, which flushes.)
#pragma once

#include <string>

namespace WholeFile {

// The whole file at path; false when it cannot be opened or read.
bool Read(const std::string& path, std::string& content);

}  // namespace WholeFile
