/*
 * Ends the process when a job goes too long without a sign of life. A thread counts down about
 * once a second; Reset refills the count, and Pause and Resume bracket operations that may take
 * longer. WatchDogObserver drives these from the lengthy-operation notifications. The count and
 * the active flag are atomic, while the stop flag is guarded by a lock and a condition variable.
 */
#include "WatchDog.h"

#include "EngineLog.h"
#include "JobStatusFiles.h"

#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/System.h"

#include <unistd.h>

#include <chrono>
#include <utility>

namespace {

constexpr int kDefaultTimeout = 3600;
constexpr int kTimedOutCode = 82148100;

}  // namespace

int ConfiguredJobTimeout() {
    // The default is set before the guarded block, so a registry failure leaves it in force.
    int timeout = kDefaultTimeout;
    Core::GuardedNoThrow(73318450, [&] {
        const Core::MString name = Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::ConfigKeys::kJobTimeout;
        timeout = static_cast<int>(Core::GetObjectRegistry()->GetString(name).ToIntDef(kDefaultTimeout));
    });
    return timeout;
}

WatchDog::WatchDog(int timeoutSeconds, TimeoutReport report)
    : remaining_(timeoutSeconds), timeout_(timeoutSeconds), report_(std::move(report)) {
    // The thread starts in the body, after the initializers have set the count it reads.
    thread_ = std::thread([this] { Run(); });
}

WatchDog::~WatchDog() {
    {
        // The flag changes under the lock, so the thread cannot miss the wake-up between testing
        // it and waiting. The join keeps the members alive until Run has returned.
        std::lock_guard guard(stopLock_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    thread_.join();
}

void WatchDog::Reset() { remaining_.store(timeout_); }

void WatchDog::Pause() { active_.store(false); }

void WatchDog::Resume() {
    // The count is refilled before counting is switched on; the other way round, the thread could
    // act on the old, nearly spent count.
    remaining_.store(timeout_);
    active_.store(true);
}

void WatchDog::Run() {
    Logger& log = Logger::GetInstance();
    log.Log("Watchdog process %d starting", Core::Platform::CurrentProcessId());
    std::unique_lock guard(stopLock_);
    while (!stopping_) {
        // fetch_sub answers the value before the subtraction. A timeout of 3 yields 3, 2, 1, 0 and
        // -1, so the process ends about 4 seconds after the start. While paused, the count is left
        // alone.
        if (active_.load() && remaining_.fetch_sub(1) < 0) EndProcess();
        // Waiting releases the lock, and a stop ends the wait at once instead of after the full
        // second.
        stopSignal_.wait_for(guard, std::chrono::seconds(1), [this] { return stopping_; });
    }
    log.Log("Watchdog thread %d shutting down", Core::Platform::CurrentThreadId());
}

// Everything worth keeping is logged and reported before _exit, which runs no destructors or exit
// handlers and so cannot hang on a stuck job thread. The report is guarded, so an exception in it
// cannot prevent the exit.
void WatchDog::EndProcess() {
    Logger::GetInstance().Log("Watchdog thread %d terminating current process", Core::Platform::CurrentThreadId());
    Core::LogError(kTimedOutCode, "Backup Process Timed Out");
    // The status must not keep saying the job is copying.
    if (StatusUpdate* status = GetStatusUpdate()) status->WriteStatus(Core::MString("Failed"), -1, 0);
    if (report_) Core::GuardedNoThrow(kTimedOutCode, report_);
    ::_exit(1);
}

WatchDogObserver::WatchDogObserver() : WatchDogObserver(ConfiguredJobTimeout()) {}

WatchDogObserver::WatchDogObserver(int timeoutSeconds, WatchDog::TimeoutReport report)
    : watchDog_(timeoutSeconds, std::move(report)) {}

int WatchDogObserver::Notify(int kind, const Core::MString& first, const Core::MString& /*second*/) {
    if (kind == kLengthyOpStart) {
        watchDog_.Pause();
        Logger::GetInstance().Log("Pausing watchdog because of lengthy op %s", first.c_str());
    } else if (kind == kLengthyOpEnd) {
        watchDog_.Resume();
        Logger::GetInstance().Log("Resuming watchdog after lengthy op %s", first.c_str());
    }
    return 0;
}
