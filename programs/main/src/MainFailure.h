// How the main program reports a failure of its own start-up and loop.
#pragma once

#include <string>

namespace MainProgram {

// The code that the main routine puts in front of every failure it catches.
inline constexpr int kMainRoutineCode = 22663305;

// For a catch (...) handler: writes "22663305,<the failure's text>" (or
// "22663305,Unknown Error") with the thread and process marks to "errors.log"
// and to standard error, where a user who started the program sees it; and
// answers that text.
std::string LogMainFailure();

}  // namespace MainProgram
