// Whole-file reads and writes of the engine's small text files.
#pragma once

#include <string>
#include <string_view>

namespace WholeFile {

// Writes content to a temporary file beside path (one per thread) and renames
// it over path, so readers see the old file or the new one, never a part.
// Not flushed to disk. False (nothing changed) on a failure, with errno set.
bool Replace(const std::string& path, std::string_view content);

// The whole file; false when it cannot be opened or read.
bool Read(const std::string& path, std::string& content);

}  // namespace WholeFile
