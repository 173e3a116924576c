#include "Platform/ProcessLauncher.h"

#include "Object/Exception.h"
#include "Platform/System.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

extern char** environ;

namespace Core::Platform {

namespace {

constexpr int kReaperCode = 14407773;
constexpr int kRunProgramCode = 48727191;

constexpr uint32_t kPollStepMs = 5;

// Waits in a thread of its own for a child that nobody else will wait for.
// A blocking waitpid on that one pid leaves every other child to its owner.
void ReapInBackground(int pid) {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        LogError(kReaperCode, "Unable to start the waiter of process " + std::to_string(pid));
    }
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// posix_spawn's attribute and file-action records, released on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Starts argv; answers 0 with the child's pid, or the errno of the failure.
// glibc reports a failed chdir or exec of the child as the result, so 0 means
// that the program image runs.
int Spawn(const std::vector<std::string>& argv, const std::string& workingFolder, int& pid) {
    if (argv.empty() || argv.front().empty()) return ENOENT;
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const std::string& argument : argv) {
        if (argument.find('\0') != std::string::npos) return EINVAL;
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    SpawnSetup setup;
    // Only the standard descriptors pass on, whatever the caller forgot to
    // mark close-on-exec.
    int rc = ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (rc == 0 && !workingFolder.empty())
        rc = ::posix_spawn_file_actions_addchdir_np(&setup.actions, workingFolder.c_str());
    // A clean signal state: nothing blocked, nothing ignored.
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    if (rc == 0) rc = ::posix_spawnattr_setsigmask(&setup.attributes, &none);
    if (rc == 0) rc = ::posix_spawnattr_setsigdefault(&setup.attributes, &all);
    if (rc == 0) rc = ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc != 0) return rc;

    pid_t child = 0;
    rc = ::posix_spawnp(&child, arguments.front(), &setup.actions, &setup.attributes, arguments.data(), environ);
    if (rc == 0) pid = static_cast<int>(child);
    return rc;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      startError_(std::exchange(other.startError_, 0)),
      exitCode_(std::exchange(other.exitCode_, -1)),
      finished_(std::exchange(other.finished_, false)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        Detach();
        pid_ = std::exchange(other.pid_, 0);
        startError_ = std::exchange(other.startError_, 0);
        exitCode_ = std::exchange(other.exitCode_, -1);
        finished_ = std::exchange(other.finished_, false);
    }
    return *this;
}

ChildProcess::~ChildProcess() { Detach(); }

ChildProcess ChildProcess::Start(const std::vector<std::string>& argv, const std::string& workingFolder) {
    ChildProcess child;
    int pid = 0;
    child.startError_ = Spawn(argv, workingFolder, pid);
    if (child.startError_ == 0) child.pid_ = pid;
    return child;
}

bool ChildProcess::Reap(bool block) {
    if (!Started()) return false;
    if (finished_) return true;
    int status = 0;
    for (;;) {
        const pid_t rc = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
        if (rc == pid_) {
            exitCode_ = ExitCodeOf(status);
            finished_ = true;
            return true;
        }
        if (rc == 0) return false;
        if (errno == EINTR) continue;
        // ECHILD: the status is gone (SIGCHLD ignored by the program), but
        // the child has ended all the same.
        finished_ = true;
        return true;
    }
}

bool ChildProcess::IsFinished() { return Reap(false); }

bool ChildProcess::WaitFor(uint32_t timeoutMs) {
    if (!Started()) return false;
    const uint32_t start = TickCount();
    while (!Reap(false)) {
        const uint32_t elapsed = TickCount() - start;
        if (elapsed >= timeoutMs) return false;
        SleepMs(std::min(kPollStepMs, timeoutMs - elapsed));
    }
    return true;
}

int ChildProcess::Wait() {
    Reap(true);
    return exitCode_;
}

void ChildProcess::Detach() {
    if (Started() && !finished_) ReapInBackground(pid_);
    pid_ = 0;
    startError_ = 0;
    exitCode_ = -1;
    finished_ = false;
}

bool StartDetached(const std::vector<std::string>& argv, const std::string& workingFolder) {
    ChildProcess child = ChildProcess::Start(argv, workingFolder);
    if (!child.Started()) {
        errno = child.StartError();
        return false;
    }
    child.Detach();
    return true;
}

int RunAndWait(const std::vector<std::string>& argv, const std::string& workingFolder) {
    ChildProcess child = ChildProcess::Start(argv, workingFolder);
    if (!child.Started()) {
        errno = child.StartError();
        return -1;
    }
    return child.Wait();
}

}  // namespace Core::Platform

namespace Core {

bool RunProgram(const std::string& commandLine, bool /*show: no window state here*/) {
    return Guarded(Platform::kRunProgramCode,
                   [&] { return Platform::StartDetached(Platform::SplitCommandLine(commandLine)); });
}

bool RunProgram(const char* commandLine, bool show) {
    return RunProgram(std::string(commandLine ? commandLine : ""), show);
}

}  // namespace Core
