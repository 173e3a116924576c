// The one way the system starts other programs.
//
// A program is always started from an argument vector, never through a shell,
// so no text expanded into a command can inject another one. A command line in
// the form other desktop systems use is first split by SplitCommandLine. The
// child inherits only standard input, output and error, the caller's
// environment and (unless a folder is given) the caller's current folder. A
// program name without "/" is searched in PATH; a relative name with "/" is
// taken from the child's working folder. A start counts as done only when the
// program image was executed: a missing program, a missing working folder, a
// file that cannot be executed, an output file that cannot be opened or an
// identity that cannot be taken are reported as a failed start. No child is
// left as a zombie: one that nobody waits for is reaped in the background.
#pragma once

#include "String/MString.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Core::Platform {

// Splits a command line into arguments by the quoting rules of the other
// desktop systems' command-line parser:
// - the first argument (the program) runs to the next blank or tab, or, when
//   it begins with a double quote, to the next double quote; backslashes are
//   plain characters in it;
// - the other arguments are separated by blanks and tabs outside quotes;
// - 2n backslashes before a double quote give n backslashes and the quote
//   opens or closes a quoted stretch; 2n+1 backslashes before a double quote
//   give n backslashes and a literal quote; backslashes before anything else
//   are literal;
// - inside a quoted stretch, two double quotes give one literal quote and end
//   the stretch.
// Leading blanks are skipped; an empty or blank command line gives no
// arguments.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The inverse of SplitCommandLine for one argument after the program: the
// text as it stands when it is not empty and holds no blank, tab or double
// quote, otherwise enclosed in double quotes, with each quote escaped and the
// backslashes before a quote (and before the closing quote) doubled. So
// SplitCommandLine("\"p\" " + QuoteArgument(x)) gives p and exactly x.
std::string QuoteArgument(std::string_view argument);

// How a child is started, beyond its arguments. The defaults start it as the
// caller's, in the caller's folder, session and environment, writing to the
// caller's standard output and error.
struct StartOptions {
    // The child's current folder; empty: the caller's.
    std::string workingFolder;
    // The user the child runs as: it takes his supplementary groups, his
    // primary group and his user id before anything else, so the folder and
    // the output file are reached with his rights. Only root may name another
    // user than the caller; the caller's own id changes nothing.
    std::optional<uid_t> user;
    // The child's whole environment, "NAME=value" each; none: the caller's.
    std::optional<std::vector<std::string>> environment;
    // The child leads a session of its own, without a controlling terminal,
    // so that the caller's terminal closing or a signal to the caller's
    // process group never reaches it.
    bool newSession = false;
    // Standard output and error are appended to this file (made with mode
    // 0600 when missing); empty: the caller's.
    std::string outputFile;
};

// A started child process. Moving transfers the child; destroying (or
// Detach) one that has not been waited for hands it to a background reaper,
// so that it never stays a zombie. One object serves one thread at a time.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts argv[0] with argv in workingFolder (empty: the caller's folder).
    // Never raises: a failed start gives an object whose Started() is false
    // and whose StartError() holds the errno of the failing step.
    static ChildProcess Start(const std::vector<std::string>& argv, const std::string& workingFolder = {});
    // Starts argv[0] with argv as options say, with the same reporting.
    static ChildProcess Start(const std::vector<std::string>& argv, const StartOptions& options);

    bool Started() const { return pid_ > 0; }
    // The errno of a failed start; 0 after a successful one.
    int StartError() const { return startError_; }
    // The child's process id (also after it ended), 0 when not started.
    int Pid() const { return pid_; }

    // True once the child has ended (it is reaped then); false while it runs
    // and for a child that was never started.
    bool IsFinished();
    // Waits at most timeoutMs for the child to end; true when it has ended.
    bool WaitFor(uint32_t timeoutMs);
    // Waits for the child to end and answers ExitCode(); -1 when not started.
    int Wait();
    // The exit status of an ended child (0-255), 128 + the signal number for a
    // child killed by a signal, -1 while it runs or when it was never started.
    int ExitCode() const { return exitCode_; }
    // Gives up the child without waiting; the reaper collects it.
    void Detach();

private:
    // Collects the child's status when it has ended (waiting for that when
    // block is set); true when it has ended.
    bool Reap(bool block);

    int pid_ = 0;
    int startError_ = 0;
    int exitCode_ = -1;
    bool finished_ = false;
};

// Starts argv without waiting. True when the program was executed; false when
// it could not be started, with errno set to the cause.
bool StartDetached(const std::vector<std::string>& argv, const std::string& workingFolder = {});

// Starts argv and waits for it to end. Answers its exit code as ChildProcess
// gives it, or -1 when it could not be started (errno then holds the cause).
int RunAndWait(const std::vector<std::string>& argv, const std::string& workingFolder = {});

}  // namespace Core::Platform

namespace Core {

// Starts the program that a command line names (split by SplitCommandLine),
// with no inherited descriptors but the standard ones, the caller's
// environment and current folder, and does not wait for it. The window state
// asked by show has no meaning here. True when the process was created.
bool RunProgram(const char* commandLine, bool show);
bool RunProgram(const std::string& commandLine, bool show);
inline bool RunProgram(const MString& commandLine, bool show) { return RunProgram(std::string(commandLine.view()), show); }

}  // namespace Core
