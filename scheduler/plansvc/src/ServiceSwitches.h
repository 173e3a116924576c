// The management switches of the service program: each loads the service
// control library of the program folder, calls one of its functions and
// prints the outcome.
#pragma once

#include <string>

// What the first argument asks for.
enum class SwitchKind {
    Install, Uninstall, Start, Stop, Status,  // a management action
    Debug,    // the scheduler in the console
    Service,  // none, "--attached" or "--detached": run as the service
    Other,    // anything else: nothing is done
};

// The kind of the first argument, compared ignoring case.
SwitchKind KindOfSwitch(const std::string& argument);

// The word --status prints for a status code.
const char* StatusWord(int code);

// Runs a management action: its exit code, 0 when it succeeded, else the
// action's result (1 when that is no exit code) after its error line.
int RunManagementSwitch(SwitchKind kind);
