// The application event log "cairnstow.log", which the engine, the options
// library and through it the other programs write, and which the job status
// page shows live. An event is one line:
//
//     2024-03-05 21:14:09,daily,BACKUP STATUS(166): Backup Started ...
//     time "," where "," source " " type word "(" code "): " text CR LF
//
// The texts of a line (where, source, text) are written in the logs' escaped
// form (Platform/LogAppend.h, TextForLog), so that a line feed in a file name
// never breaks a line in two. Each line is built whole and appended in one
// write under the log's lock
// (Platform/LogAppend.h), so lines of several processes never mix. A line
// that cannot be written is lost without a report.
#pragma once

#include "String/MString.h"

#include <string>

class BackupLog {
public:
    // The log folder ("config/log_dir" with its path variables expanded)
    // joined with "cairnstow.log". Computed on the first call and kept, so a
    // later change of the setting is not seen. Empty when the log folder is
    // empty: lines then go to standard error.
    static const std::string& Path();

    // The event line of the fields, CR LF included.
    static std::string EventLine(const Core::MString& time, const Core::MString& where, const Core::MString& source,
                                 const Core::MString& typeWord, int code, const Core::MString& text);
    // Appends the event line with the current local time.
    static void WriteEvent(const Core::MString& where, const Core::MString& source, const Core::MString& typeWord,
                           int code, const Core::MString& text);
    // Appends text and CR LF: the plain lines that are no events.
    static void WriteLine(const Core::MString& text);

private:
    static void Append(const std::string& line);
};
