// Helpers for the tests of thread objects and the worker pool.
#pragma once

#include "Object/MReference.h"
#include "Platform/System.h"
#include "Thread/MCriticalSection.h"
#include "Thread/MRunnable.h"
#include "Thread/MThread.h"

#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <functional>
#include <mutex>
#include <vector>

namespace CoreTest {

// Polls pred every millisecond; false when it is still false after timeout
// (by default long enough for a loaded machine: only a fault waits it out).
inline bool WaitUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Core::Platform::SleepMs(1);
    }
    return true;
}

// A door that runnables wait at until the test opens it.
class Gate {
public:
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // Returns once the gate is open, or early when stop() turns true.
    void Wait(const std::function<bool()>& stop = [] { return false; }) {
        std::unique_lock lock(mutex_);
        while (!open_ && !stop()) opened_.wait_for(lock, std::chrono::milliseconds(1));
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A runnable whose work is a function of the test; onDestroy runs in its destructor.
class LambdaRunnable : public Core::MRunnable {
public:
    explicit LambdaRunnable(std::function<void(LambdaRunnable&)> body, std::function<void()> onDestroy = {})
        : body_(std::move(body)), onDestroy_(std::move(onDestroy)) {}
    ~LambdaRunnable() override {
        if (onDestroy_) onDestroy_();
    }
    void Run() override { body_(*this); }
    // The safe point for suspension, for the test's body.
    static void Pause() { WaitWhileSuspended(); }

private:
    std::function<void(LambdaRunnable&)> body_;
    std::function<void()> onDestroy_;
};

inline Core::MReference<Core::IRunnable> Runnable(std::function<void(LambdaRunnable&)> body,
                                                  std::function<void()> onDestroy = {}) {
    return Core::MReference<Core::IRunnable>(new LambdaRunnable(std::move(body), std::move(onDestroy)));
}

inline Core::MReference<Core::MThread> NewThread() { return Core::MReference<Core::MThread>(new Core::MThread); }

// Runs each thread with its runnable so that one dispatcher pass sees them
// all: passes read the queue's length under the library-wide lock, which is
// held meanwhile. thenUnderLock runs before the lock is given back. The
// objects are made by the caller beforehand: making objects while holding
// that lock would take the reference table's lock after it, the reverse of
// the order in which a release frees memory.
inline void RunTogether(const std::vector<Core::MReference<Core::MThread>>& threads,
                        const std::vector<Core::MReference<Core::IRunnable>>& runnables,
                        const std::function<void()>& thenUnderLock = [] {}) {
    Core::EnterGlobalLock();
    for (size_t i = 0; i < threads.size(); ++i) threads[i]->Run(runnables[i]);
    thenUnderLock();
    Core::LeaveGlobalLock();
}

// The number of threads of this process.
inline int ProcessThreadCount() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(tasks);
    }
    return count;
}

}  // namespace CoreTest
