/*
 * Starts sibling programs from the main program's own folder without waiting for them. StartTray
 * uses StartCompanion unless it finds no display and the offscreen platform set; then it starts
 * the tray itself with a changed environment.
 */
#include "CompanionPrograms.h"

#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"

#include <cstdlib>
#include <string_view>

extern char** environ;

namespace MainProgram {

void StartCompanion(const char* program, const std::string& switchText) {
    // The name is appended directly, so ExecutableFolder has to end with a separator.
    const std::string path = Core::Platform::ExecutableFolder() + program;
    Core::RunProgram("\"" + path + "\" " + Core::Platform::QuoteArgument(switchText), false);
}

void StartTray(const std::string& switchText) {
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || platform == nullptr || std::string(platform) != "offscreen") {
        StartCompanion(kTrayProgram, switchText);
        return;
    }
    Core::Platform::StartOptions options;
    options.environment.emplace();
    // Copies every variable except QT_QPA_PLATFORM, which the child would otherwise inherit.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string_view(*entry).rfind("QT_QPA_PLATFORM=", 0) != 0) options.environment->emplace_back(*entry);
    Core::Platform::ChildProcess::Start({Core::Platform::ExecutableFolder() + kTrayProgram, switchText}, options).Detach();
}

}  // namespace MainProgram
