// What the tray's commands start and whom it lets switch the scheduler.
// Programs are started by Core::RunProgram from a command line (never through
// a shell); nothing waits for them and a failed start is passed over.
#pragma once

#include <string>

namespace Tray {

// The program names the tray looks for among the running processes.
inline constexpr char kSchedulerProgram[] = "cwplansvc";
inline constexpr char kJobProgram[] = "cwjob";

// The main program: "\"<folder>cwmain\"", with " --status" while a job is
// followed, so that it opens the job's status page.
std::string MainProgramCommand(const std::string& programFolder, bool following);
// The scheduler service program with one switch: "\"<folder>cwplansvc\" --stop".
std::string SchedulerCommand(const std::string& programFolder, const char* argument);

// Starts commandLine in folder (the process's working folder becomes
// folder, as the scheduler's program expects to start in its own).
void StartIn(const std::string& folder, const std::string& commandLine);

// Whether the user may switch the scheduler: effective uid 0, or a member of
// the group adminGroup (the setting "tray/admin_group", default "sudo").
bool IsAdministrator(const std::string& adminGroup);

}  // namespace Tray
