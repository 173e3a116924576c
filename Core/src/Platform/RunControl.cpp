#include "Platform/RunControl.h"

#include <atomic>
#include <csignal>

namespace Core::Platform {

namespace {

// Lock-free, so that the signal handler may set it.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<int> exitStatus{-1};

void OnStopSignal(int) { stopRequested.store(true); }

}  // namespace

void CatchStopRequests() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    ::sigemptyset(&action.sa_mask);
    // Interrupted waits go on; the run sees the request at its next look.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() noexcept { return stopRequested.load(); }

void SetRunExitStatus(int status) noexcept { exitStatus.store(status); }

int RunExitStatus() noexcept { return exitStatus.load(); }

}  // namespace Core::Platform
