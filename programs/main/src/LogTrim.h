// Keeping the log files short: every start of the main program trims each
// "*.log" of the log folder to its last 5000 lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace MainProgram {

inline constexpr size_t kMaxLogLines = 5000;

// The log text as the trim leaves it: split into lines (at CR LF, LF or CR;
// a final line end makes no empty line), only the last kMaxLogLines kept,
// each ended with CR LF. Nothing when that is the text as it is, so that a
// log that needs no change is never rewritten.
std::optional<std::string> TrimmedLog(std::string_view text);

// Trims every regular file "*.log" directly in folder (no sub-folders, no
// links). A log is rewritten only when the trim changes it, by a temporary
// file renamed over it under the log's append lock, so that lines a running
// job appends meanwhile are not lost. A log that cannot be read or written is
// left as it is and the others are still trimmed.
void TrimLogFiles(const std::string& folder);

}  // namespace MainProgram
