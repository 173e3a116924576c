// The watchdog: a thread that ends the whole job runner process (exit code 1)
// when the job has made no step for "config/job/timeout" seconds (default
// 3600). The copy loop kicks it at every step; long media operations and
// questions to the user pause it.
//
// With the time-out T the count runs T, T-1, ..., 0, -1 in one-second ticks
// after a Reset or Resume, and the process ends at the first tick that finds
// it below zero: T+1 to T+2 seconds after the last kick. Before it ends the
// process it writes "Watchdog thread <tid> terminating current process" to
// backup.log, "82148100,Backup Process Timed Out" to errors.log, the short
// status "Failed" (when a status writer exists), and lets the run say its
// last lines (its timeout report: the ERROR and Failed lines of the log and
// the terminal).
#pragma once

#include "MediaObserver.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// "config/job/timeout" as whole seconds; 3600 when missing or no number.
int ConfiguredJobTimeout();

class WatchDog {
public:
    // What the run says before the watchdog ends it. Called once, on the
    // watchdog's thread, while the job's thread may hang anywhere: it may
    // write lines but must wait for nothing. A failure it raises is dropped.
    using TimeoutReport = std::function<void()>;

    // Sets the count to timeoutSeconds, active, and starts the thread.
    explicit WatchDog(int timeoutSeconds, TimeoutReport report = {});
    // Asks the thread to end and waits for it (it wakes at once).
    ~WatchDog();
    WatchDog(const WatchDog&) = delete;
    WatchDog& operator=(const WatchDog&) = delete;

    // The count starts again from the time-out; active or paused stays.
    void Reset();
    // The count stops.
    void Pause();
    // The count starts again from the time-out and runs.
    void Resume();

private:
    void Run();
    [[noreturn]] void EndProcess();

    std::atomic<int32_t> remaining_;
    std::atomic<bool> active_{true};
    const int32_t timeout_;
    const TimeoutReport report_;

    std::mutex stopLock_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
    std::thread thread_;
};

// The watchdog of one job run, in the observer list of the media strategies.
class WatchDogObserver : public MediaObserver {
public:
    // Starts a watchdog with the configured time-out.
    WatchDogObserver();
    explicit WatchDogObserver(int timeoutSeconds, WatchDog::TimeoutReport report = {});

    // One step of the copy loop: Reset.
    void Kick() { watchDog_.Reset(); }
    // Kind 2: Pause and "Pausing watchdog because of lengthy op <first>";
    // kind 3: Resume and "Resuming watchdog after lengthy op <first>" (both
    // in backup.log). Answers 0.
    int Notify(int kind, const Core::MString& first, const Core::MString& second) override;

private:
    WatchDog watchDog_;
};
