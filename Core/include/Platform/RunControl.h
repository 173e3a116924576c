// What a job runner and the program that hosts it share about the end of a
// run: a stop that the system asked for with SIGTERM (the tray's kill job, a
// service stop, a logout), and the exit status that the run earned.
//
// The host (cwjob) calls CatchStopRequests before it loads the job runner.
// From then on SIGTERM does not end the process: it only records the request,
// and the job runner, wherever it looks for a "Stop" in the job's action
// file, also asks StopRequested and takes the same Stop path (its log lines,
// the "Failed" status, the after-command). Before the application loop ends
// the job runner records the outcome with SetRunExitStatus; the host ends
// the process with it:
//
//     // job runner, where it reads the action file
//     if (action == "Stop" || Core::Platform::StopRequested()) StopJob();
//     // job runner, at the end of the run
//     Core::Platform::SetRunExitStatus(Core::Platform::kRunFailed);
//
// Both values live in baselib, so the host and every plug-in see the same.
// Any thread may use them.
#pragma once

namespace Core::Platform {

// Exit statuses of a job-mode run, so that a script or a scheduler can tell.
inline constexpr int kRunCompleted = 0;              // completed without a file warning
inline constexpr int kRunFailed = 1;                 // failed, stopped, refused, not found, verify differences
inline constexpr int kRunCompletedWithWarnings = 2;  // completed, some files with warnings
inline constexpr int kStartupError = 255;            // the program could not start the run

// Makes SIGTERM record a stop request instead of ending the process.
// Calling it again changes nothing.
void CatchStopRequests();
// True once SIGTERM arrived after CatchStopRequests.
bool StopRequested() noexcept;

// Records the exit status of the run (one of the kRun values); the last call
// holds.
void SetRunExitStatus(int status) noexcept;
// The recorded status; -1 while none was recorded.
int RunExitStatus() noexcept;

}  // namespace Core::Platform
