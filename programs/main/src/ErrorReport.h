// The error report: one text file in the log folder that collects an error
// message, the system description and the ends of the logs, for the person
// who sends it on.
#pragma once

#include <string>

namespace MainProgram {

// The report's text, every line ended with CR LF: the heading, dateTime, two
// empty lines, a rule, "Error Message" and message; then the sections
// "System Information" (all of "system.log"), "Application Log" and "Error
// Log" (the last 100 lines of "cairnstow.log" and "errors.log"), each an
// empty line, a rule and its heading before the lines, and left out when its
// file is missing from logFolder (which ends in "/"). A file that cannot be
// read keeps only its empty line, rule and heading.
std::string ErrorReportText(const std::string& logFolder, const std::string& message, const std::string& dateTime);

// Writes the report of message into logFolder as
// "error_report_<yyyy-mm-dd_hh_mm>.txt" (local time; a report of the same
// minute is replaced) and answers its path. Raises when it cannot be written.
std::string WriteErrorReport(const std::string& logFolder, const std::string& message);

// Opens the report in the desktop's viewer for its type, without waiting;
// a viewer that cannot be started is passed over.
void OpenErrorReport(const std::string& path);

}  // namespace MainProgram
