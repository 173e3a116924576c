// The scheduler service as the system knows it: its names, the lock the
// running service holds, the marker its starter gives it, the status codes of
// the control library and the folder of its output and pid file.
#pragma once

#include <string>

namespace ServiceIdentity {

inline constexpr char kServiceName[] = "CairnstowScheduler";
inline constexpr char kDisplayName[] = "Cairnstow Scheduler";
inline constexpr char kDescription[] =
    "Cairnstow Scheduler is a windows service that monitors the Job Folder of Cairnstow, maintains an up-to-date "
    "schedule for jobs to be run and executes the jobs once their schedule is due.";
// The service program, in the program folder beside the control library.
inline constexpr char kProgramName[] = "cwplansvc";
// The systemd unit that stands for the service.
inline constexpr char kUnitName[] = "cairnstow-scheduler.service";
// Held by the running service for its whole life, whichever back end started it.
inline constexpr char kLockName[] = "Global\\Cairnstow Scheduler Service";
// The variable that tells the program it was started as the service, and the
// one systemd gives every service it starts.
inline constexpr char kServiceMarker[] = "CAIRNSTOW_SERVICE";
inline constexpr char kSystemdInvocation[] = "INVOCATION_ID";
// Chooses the back end ("plain" or "systemd") in place of looking for systemd.
inline constexpr char kBackendVariable[] = "CAIRNSTOW_SERVICE_BACKEND";
// Moves the folder of the output and pid file.
inline constexpr char kFolderVariable[] = "CAIRNSTOW_SERVICE_DIR";

// What the control library's status answers.
namespace Status {
inline constexpr int kStopped = 0;
inline constexpr int kStopPending = 1;
inline constexpr int kPaused = 2;
inline constexpr int kPausePending = 3;
inline constexpr int kRunning = 4;
inline constexpr int kStartPending = 5;
inline constexpr int kOther = 9;
inline constexpr int kNotInstalled = 10;
}  // namespace Status

// The result codes of the control library besides 0 and errno values.
namespace Result {
inline constexpr int kNotFoundAfterwards = 1;  // install: made but not there; uninstall: still there
inline constexpr int kProgramMissing = 3;      // no service program at its path
inline constexpr int kProgramNotAbsolute = 4;  // the service program's path is not absolute
inline constexpr int kTimedOut = 5;            // start or stop did not finish within the wait
inline constexpr int kNotInstalled = 6;        // start of a service that is not installed
}  // namespace Result

// The folder of the running service's output and pid file, only its user may
// write: $CAIRNSTOW_SERVICE_DIR when set, else /run/cairnstow for root, else
// $XDG_RUNTIME_DIR/cairnstow, else /tmp/cairnstow-<uid>. Nothing is made.
std::string ServiceFolder();
// Makes the folder (0700) when missing: 0, or the errno of the failure;
// EPERM for a folder that another user owns or that others may write.
int PrepareServiceFolder(const std::string& folder);
// The output file and the pid file in the folder.
std::string OutputFile(const std::string& folder);
std::string PidFile(const std::string& folder);

}  // namespace ServiceIdentity
