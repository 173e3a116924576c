// A manual-reset event: once set it stays set, and every wait returns at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class WakeEvent {
public:
    void Set() {
        std::lock_guard<std::mutex> guard(lock_);
        set_ = true;
        changed_.notify_all();
    }
    bool IsSet() {
        std::lock_guard<std::mutex> guard(lock_);
        return set_;
    }
    // Waits up to timeout; true when the event is set.
    bool WaitFor(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, timeout, [this] { return set_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool set_ = false;
};
