// The programs that the installer's steps start beside the main program: the
// scheduler service program and the tray program.
#pragma once

#include <string>

namespace MainProgram {

inline constexpr char kSchedulerProgram[] = "cwplansvc";
inline constexpr char kTrayProgram[] = "cwtray";

// Starts program of the program folder with the one argument switchText and
// does not wait for it. A program that cannot be started is passed over: the
// steps go on, and its own success is never asked.
void StartCompanion(const char* program, const std::string& switchText);

// StartCompanion for the tray program. Without a display (the main program
// then runs on the offscreen platform) the tray is started without that
// platform: an invisible tray would stay running with nobody to see it, so
// it does only what its switch asks that needs no display, and ends.
void StartTray(const std::string& switchText);

}  // namespace MainProgram
