// The log lines of the storage handler and the storage drivers, through ACE's
// logger. Every line names the unit that writes it (an eight-digit id), the
// source line and, for the lines of an operation, the operation's own
// eight-digit id:
//
//     E|pid|thread|time|unit|line|function|text   error lines
//     X|…|Unhandled Exception                      a failure passing through
//     !|…|DLL Attach / DLL Detach                  loading and unloading
//      |pid|thread|time|unit|line|text             debug lines of the handler
//     D|pid|thread|time|unit|line|function|text   debug lines of a driver
//     T|pid|thread|time|unit|>> or <<|function     entry and exit (trace)
//
// Texts are always arguments, never part of a format.
#pragma once

#include <string>
#include <utility>

namespace StorageLog {

inline constexpr char kHandlerUnit[] = "92036298";
inline constexpr char kLibraryUnit[] = "64213932";
inline constexpr char kStreamUnit[] = "94181883";

void Error(const char* unit, int line, const char* function, const std::string& text);
void Unhandled(const char* unit, int line, const char* function);
void Info(const char* unit, int line, const char* function, const std::string& text);
void Debug(const char* unit, int line, const std::string& text);
void DriverDebug(const char* unit, int line, const char* function, const std::string& text);
void Trace(const char* unit, const char* direction, const char* function);

// Runs body; a failure that passes through is logged as an "X" line and
// raised again. With trace, the entry and the exit are logged as "T" lines.
template <class Body>
auto Guarded(bool trace, const char* unit, int line, const char* function, Body&& body) -> decltype(body()) {
    struct ExitTrace {
        bool on;
        const char* unit;
        const char* function;
        ~ExitTrace() {
            if (on) Trace(unit, "<<", function);
        }
    };
    if (trace) Trace(unit, ">>", function);
    const ExitTrace exitTrace{trace, unit, function};
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        Unhandled(unit, line, function);
        throw;
    }
}

}  // namespace StorageLog
