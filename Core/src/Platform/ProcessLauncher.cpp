#include "Platform/ProcessLauncher.h"

#include "Object/Exception.h"
#include "Platform/System.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// The argument (or environment) texts as the zero-ended array exec takes;
// EINVAL for a text that holds a zero byte.
int CStrings(const std::vector<std::string>& texts, std::vector<char*>& out) {
    out.clear();
    out.reserve(texts.size() + 1);
    for (const std::string& text : texts) {
        if (text.find('\0') != std::string::npos) return EINVAL;
        out.push_back(const_cast<char*>(text.c_str()));
    }
    out.push_back(nullptr);
    return 0;
}

constexpr int kOutputFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kOutputMode = 0600;

// Starts arguments with posix_spawn; answers 0 with the child's pid, or the
// errno of the failure. glibc reports a failed chdir, open or exec of the
// child as the result, so 0 means that the program image runs.
int SpawnAsCaller(char* const* arguments, char* const* environment, const StartOptions& options, int& pid) {
    SpawnSetup setup;
    // Only the standard descriptors pass on, whatever the caller forgot to
    // mark close-on-exec.
    int rc = ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (rc == 0 && !options.workingFolder.empty())
        rc = ::posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingFolder.c_str());
    if (rc == 0 && !options.outputFile.empty()) {
        rc = ::posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, options.outputFile.c_str(),
                                                kOutputFlags & ~O_CLOEXEC, kOutputMode);
        if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // A clean signal state: nothing blocked, nothing ignored.
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newSession) flags |= POSIX_SPAWN_SETSID;
    if (rc == 0) rc = ::posix_spawnattr_setsigmask(&setup.attributes, &none);
    if (rc == 0) rc = ::posix_spawnattr_setsigdefault(&setup.attributes, &all);
    if (rc == 0) rc = ::posix_spawnattr_setflags(&setup.attributes, flags);
    if (rc != 0) return rc;

    pid_t child = 0;
    rc = ::posix_spawnp(&child, arguments[0], &setup.actions, &setup.attributes, arguments, environment);
    if (rc == 0) pid = static_cast<int>(child);
    return rc;
}

// The identity a child takes: everything looked up before the fork, since
// the child of a threaded process may only make system calls.
struct Identity {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

int LookUpIdentity(uid_t uid, Identity& identity) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (rc != 0) return rc;
    if (found == nullptr) return ENOENT;
    identity.uid = uid;
    identity.gid = found->pw_gid;
    int count = 32;
    for (;;) {
        identity.groups.resize(static_cast<size_t>(count));
        const int wanted = count;
        if (::getgrouplist(found->pw_name, found->pw_gid, identity.groups.data(), &count) >= 0) break;
        if (count <= wanted) count = wanted * 2;  // no size reported: grow all the same
    }
    identity.groups.resize(static_cast<size_t>(count));
    return 0;
}

// Tells the parent why the child could not start, and ends the child.
[[noreturn]] void ReportFailure(int report, int error) {
    while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

// The child side of SpawnAsUser, between fork and exec: system calls only.
// Writes the errno of the failing step to report and ends.
[[noreturn]] void BecomeAndExec(char* const* arguments, char* const* environment, const StartOptions& options,
                                const Identity& identity, int report) {
    auto fail = [report](int error) { ReportFailure(report, error); };
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);
    if (options.newSession && ::setsid() < 0) fail(errno);
    // The groups first: once the user id is dropped nothing may be changed.
    if (::setgroups(identity.groups.size(), identity.groups.data()) != 0) fail(errno);
    if (::setgid(identity.gid) != 0) fail(errno);
    if (::setuid(identity.uid) != 0) fail(errno);
    if (!options.workingFolder.empty() && ::chdir(options.workingFolder.c_str()) != 0) fail(errno);
    if (!options.outputFile.empty()) {
        const int output = ::open(options.outputFile.c_str(), kOutputFlags, kOutputMode);
        if (output < 0) fail(errno);
        if (::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0) fail(errno);
    }
    // Only the standard descriptors and the report pipe (closed by exec) stay.
    if (report > 3) ::close_range(3, static_cast<unsigned>(report - 1), 0);
    ::close_range(static_cast<unsigned>(report + 1), ~0U, 0);
    if (std::strchr(arguments[0], '/') != nullptr)
        ::execve(arguments[0], arguments, environment);
    else
        ::execvpe(arguments[0], arguments, environment);
    ReportFailure(report, errno);
}

// Starts arguments as another user: fork, the identity, exec. A pipe that
// exec closes tells the parent whether the program image runs.
int SpawnAsUser(char* const* arguments, char* const* environment, const StartOptions& options, int& pid) {
    Identity identity;
    if (const int rc = LookUpIdentity(*options.user, identity); rc != 0) return rc;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    if (child == 0) BecomeAndExec(arguments, environment, options, identity, report[1]);
    ::close(report[1]);
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got <= 0) {
        pid = static_cast<int>(child);
        return 0;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return error != 0 ? error : ECHILD;
}

int Spawn(const std::vector<std::string>& argv, const StartOptions& options, int& pid) {
    if (argv.empty() || argv.front().empty()) return ENOENT;
    std::vector<char*> arguments;
    if (const int rc = CStrings(argv, arguments); rc != 0) return rc;
    std::vector<char*> ownEnvironment;
    char* const* environment = environ;
    if (options.environment) {
        if (const int rc = CStrings(*options.environment, ownEnvironment); rc != 0) return rc;
        environment = ownEnvironment.data();
    }
    if (options.user && *options.user != ::geteuid())
        return SpawnAsUser(arguments.data(), environment, options, pid);
    return SpawnAsCaller(arguments.data(), environment, options, pid);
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
    StartOptions options;
    options.workingFolder = workingFolder;
    return Start(argv, options);
}

ChildProcess ChildProcess::Start(const std::vector<std::string>& argv, const StartOptions& options) {
    ChildProcess child;
    int pid = 0;
    child.startError_ = Spawn(argv, options, pid);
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
