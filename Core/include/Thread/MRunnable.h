// The base of the system's runnables: a stop flag and a safe point for
// suspension. Compiled from this header wherever a runnable is defined.
#pragma once

#include "Thread/IRunnable.h"
#include "Thread/MThread.h"

#include <atomic>

namespace Core {

// A subclass implements Run and tests Stopped() often enough to end soon
// after Stop. A long Run calls WaitWhileSuspended() at points where pausing
// is safe (no lock held): that is where Suspend of a running thread takes
// effect.
class MRunnable : public IRunnable {
public:
    // Sets the stop flag; the flag stays set.
    void Stop() override { stopped_.store(true, std::memory_order_release); }

    // Whether Stop has been called.
    bool Stopped() const { return stopped_.load(std::memory_order_acquire); }

protected:
    // On a pool worker, waits while the thread object running this runnable
    // is suspended (or until it is asked to stop); elsewhere returns at once.
    static void WaitWhileSuspended() { MThread::WaitWhileSuspended(); }

private:
    std::atomic<bool> stopped_{false};
};

}  // namespace Core
