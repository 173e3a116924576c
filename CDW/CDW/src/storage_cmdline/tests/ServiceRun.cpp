/*
 * Spawns cwdiscd as a child process and follows it to its exit. The state the methods share is
 * pid_, positive until the child is reaped and -1 afterwards or when the spawn failed. Running()
 * does the reaping and keeps the exit status, so the other methods call it before they signal the
 * child or report its status.
 */
#include "ServiceRun.h"

#include "Platform/System.h"
#include "WaitFor.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

extern char** environ;

namespace DiscTest {

ServiceRun::ServiceRun(const std::vector<std::string>& args, const std::string& scratch)
    : errorFile_(scratch + "/cwdiscd.stderr") {
    const std::string program = Core::Platform::ExecutableFolder() + "cwdiscd";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, Core::Platform::ExecutableFolder().c_str());
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ServiceRun::~ServiceRun() {
    if (Running()) ::kill(pid_, SIGKILL);
    // Still positive only when Running() did not reap the child; this waits until the kill has
    // taken effect.
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

bool ServiceRun::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // WNOHANG makes this a poll: 0 means the child still runs, its pid means it has ended and is
    // now reaped.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == 0) return true;
    if (done == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A reaped pid may be given to another process, so it must not be signalled again.
    pid_ = -1;
    return false;
}

void ServiceRun::Terminate() {
    if (Running()) ::kill(pid_, SIGTERM);
}

int ServiceRun::Wait() {
    WaitFor([&] { return !Running(); });
    return Running() ? -1 : status_;
}

std::string ServiceRun::ErrorOutput() const { return CoreTest::ReadFile(errorFile_); }

void WriteAtomically(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".writing";
    CoreTest::WriteFile(temporary, text);
    std::rename(temporary.c_str(), path.c_str());
}

}  // namespace DiscTest
