// One line of the application log "cairnstow.log" as the status page shows
// it: "time,place,SOURCE TYPE(code): text", where the place is the job's
// name and the source word "BACKUP" or "RESTORE" for a job run. A job name
// may hold ",", so the place runs from the first "," to the last "," before
// "): ". Pure text work, no Qt.
#pragma once

#include <string>
#include <string_view>

namespace JobStatus {

struct LogRow {
    std::string type;  // "Error", "Warning", "Status" …: the row's caption
    std::string code;
    std::string place;  // as written in the log
    std::string text;   // without the function ids and "Error: ", cut at a late first ","
    std::string time;
};

// The row that line gives on a page of kind ("backup", "restore") following
// the job jobName; false for a line to skip: empty, a separator starting
// with "_", another source word, another job (names compared
// ignoring the letter case of A to Z).
bool ShownLogRow(std::string_view line, std::string_view kind, std::string_view jobName, LogRow& row);

// The image of a row's type in the log view: 0 "Status", 1 "Warning", 2
// "Error", -1 for any other.
int LogRowImage(const std::string& type);

}  // namespace JobStatus
