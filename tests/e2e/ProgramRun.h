// A staged program run with its standard output and standard error read
// apart, the error either on a pipe or on a pseudo-terminal of its own (the
// program then leads a session with that terminal as its controlling one,
// as in a terminal window, so Ctrl-C written to it interrupts the program).
//
//     E2E::ProgramRun run("cwjob", {"daily.xml"}, E2E::ProgramRun::ErrorTo::Terminal, 60);
//     run.WaitForError([](const std::string& error) { return error.find("Copying") != std::string::npos; });
//     run.Type("\x03");
//     EXPECT_EQ(run.Wait(), 1);
#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace E2E {

class ProgramRun {
public:
    enum class ErrorTo { Pipe, Terminal };

    // Starts program of the program folder with args in the caller's
    // environment; a terminal is columns wide.
    ProgramRun(const std::string& program, const std::vector<std::string>& args, ErrorTo errorTo = ErrorTo::Pipe,
               int columns = 80);
    // Kills a program that still runs.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return pid_; }
    // What the program wrote so far (on a terminal, as the terminal passes
    // it on: "\n" becomes "\r\n").
    std::string Output();
    std::string Error();
    // Waits up to timeoutMs until condition holds for the error written so
    // far; false when it did not.
    bool WaitForError(const std::function<bool(const std::string&)>& condition, int timeoutMs = 60000);
    // Writes bytes to the terminal as keys typed there.
    void Type(const std::string& bytes);
    // Waits up to timeoutMs for the end (then kills it and answers -2), and
    // for the last of its output; the exit status, 128 + the signal for a
    // program killed by one.
    int Wait(int timeoutMs = 60000);

private:
    void Read();

    pid_t pid_ = -1;
    int outputFd_ = -1;
    int errorFd_ = -1;  // the pipe, or the terminal's master side
    int status_ = -1;
    std::mutex lock_;
    std::string output_;
    std::string error_;
    std::thread reader_;
};

}  // namespace E2E
