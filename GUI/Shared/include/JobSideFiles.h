// The three small files in the job folder through which a running job talks
// to the programs that watch it (the job status pages, the tray), and the one
// reader and writer of them that the engine and the watchers share:
// - "<job>.status", rewritten by the engine with the job's progress;
// - "<job>.request", a question for the user, written by the engine and
//   deleted by the watcher that answers it;
// - "<job>.action", a command or answer for the engine ("Continue",
//   "Pause", "Stop", "Stop_After_Erase"), left there by a watching program.
// Each holds lines "name=value" ending with CR LF; a name is found ignoring
// case (the first line that starts with it and "=" counts); an entry with an
// empty value is left out.
//
// Files are written whole to a temporary file beside them and renamed over
// the old one, so a reader never sees half a file and the engine never reads
// half an answer; nothing waits for the disk, as the status is rewritten
// after nearly every step. Any thread: each thread has a temporary file of
// its own.
#pragma once

#include "String/MString.h"
#include "String/StringList.h"

#include <string>
#include <string_view>

// The job lock: the engine holds it from its start until after its last
// status, and one engine at a time runs a job on the machine.
inline constexpr char kJobLockName[] = "Global\\Cairnstow Job Process";

// Whether a job engine runs now: someone holds the job lock.
bool JobEngineRuns();

// The task that a status record stands for: its "CurrentTask", but "Failed"
// for a run that is neither "Done" nor "Failed" (nor "Starting Verify", a
// backup handing on to its verify run) when no engine runs (engineRuns
// false): the engine that wrote it ended without its last status, as a
// killed one does.
std::string ShownTask(const Core::StringList& status, bool engineRuns);

// The job file's path with the text from the last "." of its file name on
// replaced by extension (".status", ".request", ".action"); a file name
// without "." keeps all of it. Empty for an empty job path, so that such a
// job touches no file.
std::string JobSideFile(const Core::MString& jobPath, const char* extension);

// Appends the entry "name=value" and CR LF to record; nothing for an empty
// value. The value is written in the logs' escaped form (TextForLog of
// Platform/LogAppend.h), so that an entry stays one line.
void AddJobSideEntry(std::string& record, std::string_view name, std::string_view value);

// Puts record in path's place whole. False (the old file untouched) on a
// failure, with errno set.
bool WriteJobSideFile(const std::string& path, std::string_view record);

// The entries of a status, request or action file; false when it cannot be
// opened or read (it may be gone, or not yet there).
bool ReadJobSideFile(const std::string& path, Core::StringList& entries);

// The question "Title" and "Request" written to a request file.
bool WriteJobRequest(const std::string& requestPath, const Core::MString& title, const Core::MString& request);

// The answer or command "Action=<action>" written to an action file.
bool WriteJobAction(const std::string& actionPath, const Core::MString& action);
