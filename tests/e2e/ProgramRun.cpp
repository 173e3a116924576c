#include "ProgramRun.h"

#include "Platform/System.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace E2E {

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& args, ErrorTo errorTo,
                       int columns) {
    const std::string path = Core::Platform::ExecutableFolder() + program;
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return;
    int errorChild = -1;
    if (errorTo == ErrorTo::Terminal) {
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        if (::openpty(&errorFd_, &errorChild, nullptr, nullptr, &size) != 0) return;
        ::fcntl(errorFd_, F_SETFD, FD_CLOEXEC);
        ::fcntl(errorChild, F_SETFD, FD_CLOEXEC);
    } else {
        int error[2];
        if (::pipe2(error, O_CLOEXEC) != 0) return;
        errorFd_ = error[0];
        errorChild = error[1];
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        if (errorTo == ErrorTo::Terminal) {
            ::setsid();
            ::ioctl(errorChild, TIOCSCTTY, 0);
            ::dup2(errorChild, STDIN_FILENO);
        }
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(errorChild, STDERR_FILENO);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    ::close(errorChild);
    outputFd_ = output[0];
    reader_ = std::thread([this] { Read(); });
}

ProgramRun::~ProgramRun() {
    if (pid_ > 0 && status_ < 0) {
        ::kill(pid_, SIGKILL);
        Wait(10000);
    }
    if (reader_.joinable()) reader_.join();
    if (outputFd_ >= 0) ::close(outputFd_);
    if (errorFd_ >= 0) ::close(errorFd_);
}

void ProgramRun::Read() {
    pollfd watched[2] = {{outputFd_, POLLIN, 0}, {errorFd_, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (::poll(watched, 2, 200) < 0) continue;
        for (pollfd& one : watched) {
            if (one.fd < 0 || one.revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(one.fd, buffer, sizeof buffer);
            if (got <= 0) {
                // The end of a pipe, or of a terminal that no process holds (EIO).
                one.fd = -1;
                open -= 1;
                continue;
            }
            std::lock_guard guard(lock_);
            (one.fd == outputFd_ ? output_ : error_).append(buffer, static_cast<size_t>(got));
        }
    }
}

std::string ProgramRun::Output() {
    std::lock_guard guard(lock_);
    return output_;
}

std::string ProgramRun::Error() {
    std::lock_guard guard(lock_);
    return error_;
}

bool ProgramRun::WaitForError(const std::function<bool(const std::string&)>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition(Error())) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void ProgramRun::Type(const std::string& bytes) {
    [[maybe_unused]] const ssize_t ignored = ::write(errorFd_, bytes.data(), bytes.size());
}

int ProgramRun::Wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    if (status_ >= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int raw = 0;
    bool killed = false;
    for (;;) {
        const pid_t got = ::waitpid(pid_, &raw, WNOHANG);
        if (got == pid_) break;
        if (got < 0) return -1;
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    // What is left in the pipes, once every holder of their far ends is gone
    // (a verify run started by the program may hold them longer).
    if (reader_.joinable()) reader_.join();
    return killed ? -2 : status_;
}

}  // namespace E2E
