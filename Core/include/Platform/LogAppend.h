// The one way the system appends to a log file that several processes write
// and that may be rewritten (trimmed) while they run.
//
// A writer opens the log for appending, takes an exclusive flock of it and,
// holding the lock, makes sure the path still names the file it opened: a
// rewrite replaces the file by renaming a new one over it, so a writer that
// waited for the old file's lock opens the path again. The text is then
// appended in one write, so lines of two processes never mix, and nothing
// appended is lost by a rewrite that runs at the same time.
//
//     Core::Platform::AppendToLog(folder + "/backup.log", line);  // line ends with CR LF
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Core::Platform {

// Appends text to the log at path, creating it (mode 0660, less the umask)
// when missing. Never raises; false when the log could not be opened or
// written (the text is then lost). The first text lost of each log goes to
// standard error with the reason, so that a full or missing log folder is
// never ignored in silence.
bool AppendToLog(const std::string& path, std::string_view text) noexcept;

// A text for a log line, the one form every log and job side file writes
// texts from outside in (file names, messages, values of a job): cut as
// CutForLog cuts it, then each control character (below 0x20, and 0x7F)
// written as a C escape, "\n", "\r", or "\x" and two lower-case hex digits
// ("\x1b"), and a backslash as "\\". A file name with a line feed thus stays
// on its line, cannot drive a terminal that shows the log, and reads back
// byte for byte. A TAB stays a TAB (it ends no line, and the error log's
// trace lines are text, TAB, number); bytes from 0x80 on (UTF-8) stay too.
std::string TextForLog(std::string_view text);

// text itself up to kLoggedTextLimit bytes; a longer one (a value read from
// outside may be huge) cut there, at a whole UTF-8 character, with
// " ... (<n> bytes)" after it. Its bytes as they are, for a form of its own
// (the terminal's).
inline constexpr size_t kLoggedTextLimit = 4096;
std::string CutForLog(std::string_view text);

// Whether this process has lost a text that it appended to a log.
bool LogTextLost() noexcept;

// Replaces the content of the log at path by transform(old content), under
// the log's lock, through ReplaceFile (Platform/FileIO.h) with the old file's
// mode. True when done or when there is no log; false (the old file kept) on
// a failure.
bool RewriteLog(const std::string& path, const std::function<std::string(const std::string&)>& transform);

}  // namespace Core::Platform
