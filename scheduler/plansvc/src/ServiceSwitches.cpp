/*
 * Maps a command-line switch to a kind, and carries out the management kinds through functions
 * looked up by name in a shared library. RunManagementSwitch finds the table row for the kind,
 * loads the library, calls the function and unloads it again, then turns the result into a printed
 * line and an exit code. For a status request the result is a state to be worded by StatusWord,
 * while for the other actions anything but 0 is an error.
 */
#include "ServiceSwitches.h"

#include "Platform/System.h"
#include "ScheduleOutput.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>

using ScheduleOutput::WriteLine;

namespace {

constexpr char kControlLibrary[] = "libcwsvcctl.so";

struct Action {
    SwitchKind kind;
    const char* function;
    // Null for Status, which returns before the format is used; a new action that can fail needs a
    // format with one %d.
    const char* errorFormat;  // printed without a line break, as the callers read it
};

constexpr Action kActions[] = {
    {SwitchKind::Install, "install", "Install Service Error [%d]"},
    {SwitchKind::Uninstall, "uninstall", "Uninstall Service Error [%d]"},
    {SwitchKind::Start, "start", "Start Service Error [%d]"},
    {SwitchKind::Stop, "stop", "Stop Service Error [%d]"},
    {SwitchKind::Status, "status", nullptr},
};

// The position is the status code, so the order must stay: 0 is "Closed", 4 is "Open" and 10 is
// "Uninstalled".
constexpr const char* kStatusWords[] = {"Closed",     "Closing",      "Suspended", "Suspending",
                                        "Open",       "Opening",      "Cancelling", "Active Job",
                                        "Initialising", "Installed",  "Uninstalled"};

// The exit code for a failed action's result.
int ExitCodeFor(int result) { return result > 0 && result < 256 ? result : 1; }

}  // namespace

SwitchKind KindOfSwitch(const std::string& argument) {
    struct Name {
        const char* text;
        SwitchKind kind;
    };
    static constexpr Name kNames[] = {
        {"--install", SwitchKind::Install}, {"--uninstall", SwitchKind::Uninstall}, {"--start", SwitchKind::Start},
        {"--stop", SwitchKind::Stop},       {"--status", SwitchKind::Status},       {"--debug", SwitchKind::Debug},
        {"--attached", SwitchKind::Service}, {"--detached", SwitchKind::Service}};
    // The whole argument must match: "--START" is Start, but "--start=1" falls through to Other.
    for (const Name& name : kNames)
        if (::strcasecmp(argument.c_str(), name.text) == 0) return name.kind;
    return SwitchKind::Other;
}

const char* StatusWord(int code) {
    if (code < 0 || code >= static_cast<int>(std::size(kStatusWords))) return "Unknown";
    return kStatusWords[code];
}

int RunManagementSwitch(SwitchKind kind) {
    const Action* action = nullptr;
    for (const Action& candidate : kActions)
        if (candidate.kind == kind) action = &candidate;
    // Debug, Service and Other have no row and end here as a success.
    if (action == nullptr) return 0;

    // Loaded by its absolute path in the program folder, never through a search path.
    const std::string library = Core::Platform::ExecutableFolder() + kControlLibrary;
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Function = int (*)();
    Function function = handle ? reinterpret_cast<Function>(::dlsym(handle, action->function)) : nullptr;
    if (function == nullptr) {
        // A file that cannot be reached reports the errno of access, such as 2 when it does not
        // exist. One that is there but fails to load, or lacks the function, reports ELIBBAD.
        const int error = ::access(library.c_str(), F_OK) != 0 ? errno : ELIBBAD;
        WriteLine("Error loading DLL [%s]: %d\n", library.c_str(), error);
        if (handle) ::dlclose(handle);
        return ExitCodeFor(error);
    }
    const int result = function();
    ::dlclose(handle);
    if (kind == SwitchKind::Status) {
        WriteLine("Current Service Status: %s\n", StatusWord(result));
        return 0;
    }
    if (result == 0) return 0;
    WriteLine(action->errorFormat, result);
    // Only the low eight bits of an exit code reach the parent, so a result of 256 would look like
    // success; it becomes 1, as does -1.
    return ExitCodeFor(result);
}
