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
//
// Where the lines go is the program's choice (WriteTo), for every thread of
// the process: ACE keeps the stream per thread and hands it on only to the
// threads it starts itself, so a driver's worker would otherwise log where
// the program's standard error goes. The lines written before the program
// chose (those of loading the libraries, which happens before main) are held
// in memory until it has chosen, and never reach standard error by
// themselves.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>

namespace StorageLog {

// From now on the lines of every thread go to stream, which must live until
// the process ends. Thread-safe; called once, early in main.
void WriteTo(std::ostream& stream);
// Writes the lines held since the libraries loaded to the chosen stream and
// forgets them (a program that never chooses drops them).
void ReleaseHeldLines();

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
