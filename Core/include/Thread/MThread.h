// The thread object of the system: hands a runnable to the worker pool
// (Thread/MThreadHandler.h) and reports when the run has ended.
#pragma once

#include "Object/MReference.h"
#include "Thread/IRunnable.h"
#include "Thread/IThread.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace Core {

// The seven platform thread priorities.
enum class ThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// The platform priority of a level: 0 idle, 1-2 lowest, 3-4 lower, 5 normal,
// 6-7 higher, 8 highest, 9 time-critical. Levels outside 0..9 are clamped.
ThreadPriority PriorityOfLevel(int level);

class AThread;
class MThreadHandler;

// An MThread owns no platform thread. Run queues it in the pool; a worker
// runs the runnable, releases it and then marks the thread done. The pool
// holds a handle from Run until the run has ended, so dropping the creator's
// handle does not cancel the work.
//
// States: new (done), queued, held back (suspended while queued: the pool
// skips it), running, finished (done, runnable released). A thread object
// carries one run at a time: call Run again only once Done() is true.
//
// Suspending a running thread is cooperative: the run pauses when its
// runnable next calls WaitWhileSuspended (MRunnable offers it).
//
// Failures of the operations are not caught here; a failure inside the
// runnable's Run is logged by the worker and ends the run like a return.
class MThread : public IThread {
public:
    MThread();
    ~MThread() override;

    // Queues runnable in the pool and returns at once. Raises the pool's
    // "queue not valid" once the pool is closed; the thread is then done.
    void Run(MReference<IRunnable> runnable) override;
    // Blocks until done. Returns at once on a thread that was never run.
    void WaitFor() override;
    // Holds a queued thread back; a running one pauses at its next safe point.
    void Suspend() override;
    // Lets a held-back thread be dispatched again, or a paused one go on.
    void Resume() override;
    bool Done() override;
    // Calls Stop on the runnable (raises "Null reference" when there is none,
    // before Run and after the run) and ends a pause in WaitWhileSuspended.
    void Stop() override;
    // Clamps level to 0..9 and stores it; the pool applies it when a worker
    // takes the thread, and at once while a worker runs it.
    void SetPriority(int level) override;

    // The stored level, 0..9.
    int Priority() const { return priority_.load(std::memory_order_acquire); }
    bool Suspended() const { return suspended_.load(std::memory_order_acquire); }

    // A safe point for suspension. On a pool worker, blocks while the thread
    // object it runs is suspended and not asked to stop; elsewhere returns at once.
    static void WaitWhileSuspended();

private:
    friend class AThread;
    friend class MThreadHandler;

    // Pool side. The runnable handle sits behind a pointer so that it can be
    // taken out under the lock and dropped after it: dropping a handle may run
    // other objects' destructors, which must never run under this lock.
    using RunnableSlot = std::unique_ptr<MReference<IRunnable>>;

    // A new handle of the runnable; the empty handle when there is none.
    MReference<IRunnable> CopyRunnable();
    // Takes the runnable out of the thread; the caller drops it.
    RunnableSlot TakeRunnable();
    // A worker takes the thread: its priority is applied to the worker.
    void SetWorker(AThread* worker);
    // The run has ended: done, no worker; wakes WaitFor.
    void Finish();
    // Ends a run that never reached a worker (the pool closed): releases the
    // runnable and marks the thread done. No effect on a running or done thread.
    void Abandon();
    // Asks the runnable to stop and ends a pause; quietly does nothing when
    // there is no runnable unless raiseWhenIdle.
    void AskStop(bool raiseWhenIdle);

    // The thread object that the calling pool worker runs; null elsewhere.
    static thread_local MThread* running_;

    std::mutex mutex_;  // guards runnable_, worker_ and stopAsked_; the flags' waits
    std::condition_variable changed_;
    RunnableSlot runnable_;
    AThread* worker_ = nullptr;
    std::atomic<bool> done_{true};
    std::atomic<bool> suspended_{false};
    std::atomic<int> priority_{5};
    bool stopAsked_ = false;
};

}  // namespace Core
