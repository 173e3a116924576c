// The plug-in's side of the disc-writing service cwdiscd: one command at a
// time through the command file "action.in" of the temp folder, the answer
// from "action.out" beside it.
//
// CdAction sends one command and answers the answer's "result". It starts the
// service when this was not done since the library loaded or the last restart
// and none runs for the command folder (the one whose id the folder's
// "cwdiscd.pid" holds: alive, this user's and cwdiscd). It raises:
// - at once when the service cannot be started, or when the service it
//   started ends while a command waits for the answer;
// - "cd action timed out: <action>" when no answer came within
//   "config/cdw/timeout" seconds (default 3600), after logging the two
//   time-out lines; "progress" then answers "1" (not finished) and
//   "shutdown" the empty text instead;
// - the two texts of an answer whose error code is not 0.
// "erase" and "endsession" are not waited for: they answer "0".
//
// One lock serialises CdAction's work on the command files, so that commands
// of the engine's thread and of the background job never overlap; callers'
// own waits happen outside it.
//
// Tests replace the whole exchange with ReplaceAction; every caller then
// talks to the stand-in.
#pragma once

#include <functional>
#include <string>

namespace DiscService {

// Raise codes.
inline constexpr int kCdActionCode = 79251279;
inline constexpr int kAdminCode = 87712314;
inline constexpr int kMediaErrorCode = 80151368;
inline constexpr int kTimedOutCode = 12053383;
inline constexpr int kRequestTimeoutCode = 90699441;

std::string CdAction(const std::string& action, const std::string& params);

// "shutdown", then the next command starts the service again.
void RestartService();

// Ends the service when one runs for the command folder and a command went to
// it since the library loaded or it was last ended here, as the unload of the
// library does ("shutdown"; the next command starts it again). Nothing while
// the exchange is replaced.
void EndService();

// Whether the process may use the drive: effective user root, an image drive,
// or read and write access to the drive's device node.
bool IsUserAdmin(const std::string& drive);

using Action = std::function<std::string(const std::string& action, const std::string& params)>;
// Replaces the exchange (empty: the real one again).
void ReplaceAction(Action action);

}  // namespace DiscService
