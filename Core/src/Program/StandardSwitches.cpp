/*
 * Answers the common command line switches and tells from environment variables whether a display
 * is configured. A returned number means that the switch has been answered and can serve as exit
 * code; an empty result means the program should carry on.
 */
#include "Program/StandardSwitches.h"

#include "Platform/FileIO.h"
#include "Program/Product.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace Core::Program {

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty text counts as not set.
    return value != nullptr && value[0] != '\0';
}

}  // namespace

std::optional<int> AnswerStandardSwitch(int argc, char** argv, std::string_view usage) {
    if (argc < 2) return std::nullopt;
    // Only the first argument is examined; a later "--help" has no effect.
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        Platform::WriteAll(STDOUT_FILENO, usage);
        return 0;
    }
    if (first == "--version") {
        Platform::WriteAll(STDOUT_FILENO, Product::VersionLine() + "\n");
        return 0;
    }
    return std::nullopt;
}

bool ScreenIsSet() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"); }

bool HasScreen(std::string_view program) {
    // Looks at variables only; no connection to a display is tried.
    if (ScreenIsSet()) return true;
    Platform::WriteAll(STDERR_FILENO, std::string(program) +
                                          " needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set, and no "
                                          "platform is chosen by QT_QPA_PLATFORM.\n");
    return false;
}

}  // namespace Core::Program
