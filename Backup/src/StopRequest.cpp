#include "StopRequest.h"

#include "Platform/System.h"

#include <signal.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void OnTerminate(int) { stopRequested.store(true); }

}  // namespace

void HearTerminateAsStop() {
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() { return stopRequested.load(); }

void RequestStop() { stopRequested.store(true); }

bool SleepUnlessStopped(uint32_t milliseconds) {
    constexpr uint32_t kSlice = 100;
    for (uint32_t slept = 0; !StopRequested(); slept += kSlice) {
        if (slept >= milliseconds) return true;
        Core::Platform::SleepMs(std::min(kSlice, milliseconds - slept));
    }
    return false;
}
