/*
 * Turns the exception being handled into one log text and repeats it on standard error.
 */
#include "MainFailure.h"

#include "Object/Exception.h"

#include <cstdio>
#include <string>

namespace MainProgram {

std::string LogMainFailure() {
    const std::string text = Core::LogCaught(kMainRoutineCode);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return text;
}

}  // namespace MainProgram
