/*
 * Runs the program in a child process whose folders and environment point into one work folder.
 * The constructor lays out the folders and fills environment_, starting a run merges that over the
 * test process's own variables, and Finish polls for the end and turns it into a result. A pid
 * from Start has to go to Finish once, which also reaps the child. Runs of one world share
 * err.txt, and a new Start without a terminal empties it, so finish one run before starting the
 * next.
 */
#include "ProgramRun.h"

#include "Platform/System.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace MainTest {

namespace fs = std::filesystem;

ProgramWorld::ProgramWorld() : ProgramWorld(false) {}

// The returned object is built directly in the caller's variable, so the temp folder it owns is
// neither copied nor moved.
ProgramWorld ProgramWorld::WithEmptyProgramFolder() { return ProgramWorld(true); }

ProgramWorld::ProgramWorld(bool ownProgramFolder) {
    const std::string staged = Core::Platform::ExecutableFolder();
    programFolder_ = staged;
    if (ownProgramFolder) {
        // The slash at the end matters, because file names are appended to this folder directly.
        programFolder_ = root_ / "program/";
        fs::create_directories(programFolder_ + "UI");
        for (const char* file : {"cwmain", "cairnstow.ini"}) fs::copy_file(staged + file, programFolder_ + file);
        // A second name for the same file, not a copy and not a link that resolves back to cwmain.
        fs::create_hard_link(programFolder_ + "cwmain", programFolder_ + "cwjob");
        // The copy finds the libraries where the build staged them.
        environment_["LD_LIBRARY_PATH"] = staged;
    }
    fs::create_directories(root_ / "run/start");
    fs::create_directories(root_ / "common");
    fs::create_directories(root_ / "locks");
    fs::create_directories(root_ / "home/.config");
    environment_["CAIRNSTOW_REGISTRY_DIR"] = root_ / "registry";
    environment_["CAIRNSTOW_COMMON_APPDATA"] = root_ / "common";
    environment_["CAIRNSTOW_LOCK_DIR"] = root_ / "locks";
    environment_["HOME"] = root_ / "home";
    environment_["XDG_CONFIG_HOME"] = root_ / "home/.config";
    environment_["XDG_DATA_HOME"] = root_ / "home/.local/share";
    // Empty values are removed from the child's environment at the start of a run, which keeps it
    // away from the desktop session of whoever runs the tests.
    environment_["XDG_RUNTIME_DIR"] = "";
    environment_["DISPLAY"] = "";
    environment_["WAYLAND_DISPLAY"] = "";
    environment_["QT_QPA_PLATFORM"] = "";
}

std::string ProgramWorld::DataFolder() const { return root_ / "common/Morvane/Cairnstow/2"; }

int ProgramWorld::Start(const std::string& program, const std::vector<std::string>& arguments) const {
    return StartAtTerminal(program, arguments, -1);
}

int ProgramWorld::StartAtTerminal(const std::string& program, const std::vector<std::string>& arguments,
                                  int terminal) const {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Only the first "=" separates, so "A=b=c" gives the name A and the value "b=c".
        const auto equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment_) {
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    std::vector<std::string> texts;
    // texts must be complete before envp is filled, as envp points into its strings and growing
    // the vector could move them.
    for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
    const std::string path = programFolder_ + program;
    const std::string errPath = root_ / "run/err.txt";
    const std::string start = root_ / "run/start";
    // Everything the child needs is made before the fork: it only calls
    // what is safe between fork and exec.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& text : texts) envp.push_back(const_cast<char*>(text.c_str()));
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        // Only a session leader can take a controlling terminal, so setsid comes before TIOCSCTTY.
        // Standard output is left as inherited in both branches.
        if (terminal >= 0) {
            ::setsid();
            ::ioctl(terminal, TIOCSCTTY, 0);
            ::dup2(terminal, 0);
            ::dup2(terminal, 2);
        } else {
            // dup2 does not pass on the close-on-exec flag, so the program keeps descriptor 2
            // while the extra one closes at exec.
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ::dup2(err, 2);
            ::dup2(::open("/dev/null", O_RDWR | O_CLOEXEC), 0);
        }
        // _exit skips the exit handlers and buffered output that the child copied from the test
        // process.
        if (::chdir(start.c_str()) != 0) ::_exit(126);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    return child;
}

ProgramResult ProgramWorld::Finish(int pid, unsigned timeoutMs) const {
    ProgramResult result;
    int status = 0;
    const uint32_t started = Core::Platform::TickCount();
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // On a timeout the child is killed and then waited for without WNOHANG, so that no zombie
        // stays. The status keeps its -1, not the 137 of the kill.
        if (Core::Platform::TickCount() - started > timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.err = CoreTest::ReadFile(root_ / "run/err.txt");
            return result;
        }
        Core::Platform::SleepMs(20);
    }
    // An exit with 3 gives 3; an end by SIGSEGV, signal 11, gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err = CoreTest::ReadFile(root_ / "run/err.txt");
    return result;
}

ProgramResult ProgramWorld::Run(const std::string& program, const std::vector<std::string>& arguments,
                                unsigned timeoutMs) const {
    return Finish(Start(program, arguments), timeoutMs);
}

}  // namespace MainTest
