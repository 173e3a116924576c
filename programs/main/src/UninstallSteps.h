// Taking the product off the machine: the question whether the user data
// goes too, and the uninstall itself. Both hold the job lock from their
// first step to the end of the process, so no job starts meanwhile, and both
// are refused with 1, before anything changes, while a job runs.
#pragma once

namespace MainProgram {

// The marker in the program folder that tells the tray program and a running
// editor to end; it exists from the uninstall's first step to its last.
inline constexpr char kStopMarker[] = "stop.action";

// "--askclean": asks, records the answer, ends the process with 0. A running
// job is named in a message and ends it with 1.
[[noreturn]] void RunAskClean();

// "--uninstall": stops and removes the scheduler service, ends the tray
// program and, unless the answer recorded was no, deletes the user data and
// the product's registry key; ends the process with 0 (1, silently, while a
// job runs).
[[noreturn]] void RunUninstall();

}  // namespace MainProgram
