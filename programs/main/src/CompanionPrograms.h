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

}  // namespace MainProgram
