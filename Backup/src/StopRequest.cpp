/*
 * Turns SIGTERM, SIGINT and SIGHUP into one process-wide flag that the running code polls. The
 * handler and RequestStop both set it, and this code never clears it. HearStopSignals has to run
 * first for the signals to reach the flag.
 */
#include "StopRequest.h"

#include "Platform/System.h"

#include <signal.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void OnStopSignal(int) { stopRequested.store(true); }

}  // namespace

void HearStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets restartable system calls resume after the handler, so a stop is noticed at
    // the next poll and not as a failed read or write.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    // What the process was started ignoring stays ignored: a SIGINT in a
    // shell's background job, a SIGHUP under nohup.
    for (const int signal : {SIGINT, SIGHUP}) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

bool StopRequested() { return stopRequested.load(); }

void RequestStop() { stopRequested.store(true); }

bool SleepUnlessStopped(uint32_t milliseconds) {
    constexpr uint32_t kSlice = 100;
    // A stop is checked before the time is, so one heard during the last slice still answers
    // false. 250 ms sleeps 100, 100 and 50.
    for (uint32_t slept = 0; !StopRequested(); slept += kSlice) {
        if (slept >= milliseconds) return true;
        Core::Platform::SleepMs(std::min(kSlice, milliseconds - slept));
    }
    return false;
}
