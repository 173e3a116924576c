// What the scheduler service reads at start-up: the data folder and the
// install path from the machine registry, then four lines of the data
// folder's "cairnstow.ini".
#pragma once

#include <string>
#include <string_view>

struct SchedulerSettings {
    std::string jobDir;          // "job_dir": the folder the manager watches
    std::string defaultProcess;  // "scheduler/default_process": the program of schedules that name none
    std::string logFile;         // "scheduler/log_file": shown in the summary only
    std::string statusFile;      // "scheduler/status_file": the manager's status file
    std::string cairnstowFolder; // what "%cairnstow%" stands for (the registry's "path" up to its last "/")
    std::string logDir;          // "log_dir": where "errors.log" names a job of this user that could not start
};

// Takes one line of the settings file into settings. A line without "=" is
// skipped; the value is the text after the first "=", its case kept, with its
// first "%cairnstow%" replaced by cairnstowFolder and then its first
// "%appdata%" by appData (both found ignoring case). The name is recognised
// by the start of the line, ignoring case: "job_dir", "scheduler/default_process",
// "scheduler/log_file", "scheduler/status_f" and "log_dir" (so "job_dirs=" counts as
// "job_dir="); a later line overrides an earlier one, other lines are ignored.
void ApplySettingsLine(std::string_view line, std::string_view cairnstowFolder, std::string_view appData,
                       SchedulerSettings& settings);

// "%cairnstow%" of the registry's "path" value: the text up to and including
// its last "/", or the whole value when it has none.
std::string CairnstowFolder(std::string_view path);

// Reads the registry values and the settings file and prints the summary
// lines. False (after a line for a missing registry value) when either value
// is missing or the settings file cannot be read; settings are then cleared.
bool ReadSchedulerSettings(SchedulerSettings& settings);
