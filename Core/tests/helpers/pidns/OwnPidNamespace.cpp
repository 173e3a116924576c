// cwpidns <program> [arguments...]: runs the program in a PID namespace and a
// mount namespace of its own, with a /proc of that namespace, so that the
// only processes it can list, count or signal are the ones it starts itself.
//
// As root the namespaces are made directly; any other user makes them inside
// a user namespace that maps only his own user and group ids, so the program
// keeps his identity. The first process of the namespace stays a small init
// that reaps every orphan (a zombie would look alive to a test that waits
// for a pid to go) and ends with the program's status; the namespace, and
// whatever the program left running in it, ends with it. This process and
// that init die with their parents, so a test that is killed takes its
// namespace along.
//
// The program's exit status is this helper's (128 + n for a signal n).
// Exit status 77, with the cause on standard error: no namespace could be
// made here, and the program was not run.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kNoNamespace = 77;
// The variable that tells the program which namespace was made for it.
constexpr char kMarker[] = "CW_TEST_PID_NAMESPACE";

void Report(const char* step) { std::fprintf(stderr, "cwpidns: %s: %s\n", step, std::strerror(errno)); }

[[noreturn]] void Refuse(const char* step) {
    Report(step);
    std::exit(kNoNamespace);
}

bool WriteProcFile(const char* path, const std::string& text) {
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0) return false;
    const bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(file);
    return written;
}

// A user namespace that maps this user and group to themselves: in it an
// ordinary user may make the other namespaces.
void EnterUserNamespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER) != 0) Refuse("making a user namespace");
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        Refuse("mapping the user into the user namespace");
}

// The status a parent sees of a child that ended with status.
int ExitStatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// The first process of the namespace: a /proc of its own, then the program,
// then reaping until the program has ended. It never returns into the
// caller's code (a copy of this process without its own thread id).
[[noreturn]] void RunInit(char** program) {
    const auto refuse = [](const char* step) {
        Report(step);
        std::_Exit(kNoNamespace);
    };
    // Its parent lies outside the namespace, where it has no id to check.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) refuse("following the parent");
    // Mounts made here must not reach the machine's own mount table.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) refuse("making the mounts private");
    if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) refuse("mounting /proc");
    char self[64] = {};
    if (::readlink("/proc/self/ns/pid", self, sizeof self - 1) <= 0) refuse("reading the PID namespace");
    ::setenv(kMarker, self, 1);

    const pid_t child = ::fork();
    if (child < 0) refuse("fork");
    if (child == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != 1) std::_Exit(127);
        ::execvp(program[0], program);
        std::fprintf(stderr, "cwpidns: cannot run %s: %s\n", program[0], std::strerror(errno));
        std::_Exit(127);
    }
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended == child) std::_Exit(ExitStatusOf(status));
        if (ended < 0 && errno != EINTR) std::_Exit(127);
    }
}

// Starts the first process of new PID and mount namespaces, as fork does;
// this process stays where it is, so that it can still start others (a
// process whose namespace for children has ended cannot).
pid_t CloneInit() {
    return static_cast<pid_t>(::syscall(SYS_clone, CLONE_NEWPID | CLONE_NEWNS | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cwpidns <program> [arguments...]\n");
        return 2;
    }
    const pid_t parent = ::getppid();
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) return kNoNamespace;
    pid_t init = CloneInit();
    if (init < 0 && errno == EPERM && ::geteuid() != 0) {
        EnterUserNamespace();
        init = CloneInit();
    }
    if (init < 0) Refuse("making the namespaces");
    if (init == 0) RunInit(argv + 1);
    int status = 0;
    while (::waitpid(init, &status, 0) < 0)
        if (errno != EINTR) return 127;
    return ExitStatusOf(status);
}
