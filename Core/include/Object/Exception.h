// The one way the system reports failures.
//
// A place that detects a failure raises "<raise code>,<message>" (optionally
// followed by ", " and the system's error text). Every public function runs its
// body through Guarded(), which puts the function's own code in front of any
// failure that passes through it, appends the thread and process marks once,
// writes one line to "errors.log" and raises the extended text again.
//
//     MString Thing::Name() const {
//         return Core::Guarded(12345678, [&] {
//             if (!ok) Core::Raise(87654321, "Not ready");
//             return name;
//         });
//     }
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace Core {

// The place of a call: std::source_location where the compiler supports it.
// clang before 15 (the fuzz build) lacks the builtin behind it, so a stand-in
// with the members used here takes its place there.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            unsigned line = __builtin_LINE()) noexcept {
        SourceLocation where;
        where.file_ = file;
        where.line_ = line;
        return where;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }

private:
    const char* file_ = "";
    unsigned line_ = 0;
};
#endif

// The framework exception: its message is the error text. Deliberately not a
// std::exception, so that foreign failures (std::bad_alloc, regex errors) reach
// the "Unknown Error" handler as the convention asks.
class Exception {
public:
    explicit Exception(std::string message, const char* file = "", int line = 0);
    virtual ~Exception();
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;

    const std::string& Message() const noexcept { return message_; }
    const char* File() const noexcept { return file_; }
    int Line() const noexcept { return line_; }

private:
    std::string message_;
    const char* file_;
    int line_;
};

// A processor fault turned into an exception. Linux does not turn signals into
// exceptions, so nothing raises it; handlers still treat it first.
class EExternal : public Exception {
public:
    using Exception::Exception;
    ~EExternal() override;
};

// Raises "<raiseCode>,<message>".
[[noreturn]] void Raise(int raiseCode, std::string_view message,
                        SourceLocation where = SourceLocation::current());

// Raises "<raiseCode>,<message>, <system text of errorNumber>". Capture errno at
// the failing call and pass it here before anything else can change it.
[[noreturn]] void RaiseWithSystemText(int raiseCode, std::string_view message, int errorNumber,
                                      SourceLocation where = SourceLocation::current());

// For a catch (...) handler only: builds "<functionCode>,<caught message>" (or
// "<functionCode>,Unknown Error"), adds the location marks, logs the line and
// raises the new text. Thread cancellation unwinds untouched.
[[noreturn]] void RethrowWithCode(int functionCode,
                                  SourceLocation where = SourceLocation::current());

// For a catch (...) handler that must not raise (destructors, Enter): builds,
// marks and logs the text as RethrowWithCode does and returns it.
std::string LogCaught(int functionCode);

// Runs body; any failure leaving it is extended with functionCode and raised.
template <class Body>
decltype(auto) Guarded(int functionCode, Body&& body,
                       SourceLocation where = SourceLocation::current()) {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        RethrowWithCode(functionCode, where);
    }
}

// Runs body; any failure leaving it is extended with functionCode, logged and
// swallowed. For destructors and other places that must not raise.
template <class Body>
void GuardedNoThrow(int functionCode, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        LogCaught(functionCode);
    }
}

// A log-only error point: writes "<code>,<message>, <system text>" to
// "errors.log" and goes on.
void LogError(int code, std::string_view message, int errorNumber = 0) noexcept;

// Appends "[MTID:m][TID:t][PID:p]" unless the text already holds "[MTID:".
// The result stays valid until the next call on the same thread.
const char* AddLocInfo(const char* text);

// Appends one line to "errors.log" in the log folder. Never raises. Without a folder it shows on standard error
// as "<program>: <text>" without codes and marks, kept for the folder that SetLogDir names first; a folder
// that still holds a "%" (an unexpanded path variable) switches the log off.
void LogException(const char* text) noexcept;

// The system's text for the calling thread's errno; valid until the next call
// on the same thread.
const char* getErrorMsg();

// The folder of the running program, ending in "/".
const char* GetAppPath();

// Sets the log folder; called once by the object registry. The first call writes the kept lines there.
void SetLogDir(const char* folder);

}  // namespace Core
