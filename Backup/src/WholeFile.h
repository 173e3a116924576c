// Whole-file reads by path, and the writer of the job status, request and
// action files: whole, never seen half written, and without a flush to the
// disk, as the status is rewritten after nearly every step. (Files saved
// rarely go through the core's ReplaceFile, which flushes.)
#pragma once

#include <string>
#include <string_view>

namespace WholeFile {

// Writes content to a temporary file beside path (one per thread) and puts
// it in path's place, so readers see the old file or the new one, never a
// part. False (nothing changed) on a failure, with errno set.
bool Replace(const std::string& path, std::string_view content);

// The whole file at path; false when it cannot be opened or read.
bool Read(const std::string& path, std::string& content);

}  // namespace WholeFile
