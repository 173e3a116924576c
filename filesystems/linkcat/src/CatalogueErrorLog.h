// The catalogue's own error log, "PShortcutIndex.error.txt" in the log
// folder: every failure of reading and evaluating a catalogue is one line of
// it. While no log file is set (the setting "log_dir" missing), nothing is
// written. Safe on any thread; several processes may write the same file.
#pragma once

#include <string>

// The file every message goes to from now on; empty switches the log off.
void SetCatalogueErrorLog(const std::string& path);
std::string CatalogueErrorLog();

// Formats one message (a literal format of this library; outside texts only
// ever as arguments), cut to 1023 characters, and appends it after the line
// prefix "YYYY-MM-DD hh:mm:ss:mmm (pid|tid) | PShortcutIndex.dll | ". The
// messages end with their own line break. A file that cannot be written
// after three attempts 50 ms apart loses the message.
void LogCatalogueError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The name of the file in the log folder.
inline constexpr char kCatalogueErrorLogName[] = "PShortcutIndex.error.txt";
