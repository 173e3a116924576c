/*
 * Holds the state of one piece of work for the pool: its runnable, its flags and the worker it is
 * on. Run resets that state and queues the object; the pool then calls SetWorker, CopyRunnable,
 * TakeRunnable and Finish in that order, or Abandon when the work will not start. Suspending and
 * stopping are requests: a running job pauses only inside WaitWhileSuspended.
 */
#include "Thread/MThread.h"

#include "Thread/MThreadHandler.h"

#include <algorithm>

namespace Core {

namespace {

constexpr int kLowestLevel = 0;
constexpr int kHighestLevel = 9;

int ClampLevel(int level) { return std::clamp(level, kLowestLevel, kHighestLevel); }

}  // namespace

ThreadPriority PriorityOfLevel(int level) {
    static constexpr ThreadPriority kTable[] = {
        ThreadPriority::Idle,   ThreadPriority::Lowest, ThreadPriority::Lowest,  ThreadPriority::Lower,
        ThreadPriority::Lower,  ThreadPriority::Normal, ThreadPriority::Higher,  ThreadPriority::Higher,
        ThreadPriority::Highest, ThreadPriority::TimeCritical,
    };
    // Levels outside 0 to 9 are clamped: -3 gives Idle, 12 gives TimeCritical.
    return kTable[ClampLevel(level)];
}

thread_local MThread* MThread::running_ = nullptr;

MThread::MThread() = default;

MThread::~MThread() = default;

void MThread::Run(MReference<IRunnable> runnable) {
    auto slot = std::make_unique<MReference<IRunnable>>(runnable);
    RunnableSlot previous;
    {
        std::lock_guard lock(mutex_);
        done_.store(false, std::memory_order_release);
        suspended_.store(false, std::memory_order_release);
        stopAsked_ = false;
        worker_ = nullptr;
        previous = std::move(runnable_);
        runnable_ = std::move(slot);
    }
    // Released outside mutex_, since this may run the old runnable's destructor.
    previous.reset();
    try {
        MThreadHandler::GetInstance()->RunThread(MReference<MThread>(GetReference()));
    } catch (...) {
        Abandon();  // the pool took nothing: nobody would ever mark it done
        throw;
    }
}

// Also returns when the thread is abandoned. A job must not wait for its own MThread, which is
// marked done only after the job has returned.
void MThread::WaitFor() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_.load(std::memory_order_acquire); });
}

void MThread::Suspend() {
    std::lock_guard lock(mutex_);
    suspended_.store(true, std::memory_order_release);
}

void MThread::Resume() {
    {
        std::lock_guard lock(mutex_);
        suspended_.store(false, std::memory_order_release);
    }
    changed_.notify_all();
    // Makes the dispatcher look again at an entry it skipped as suspended. Must run without
    // mutex_: it takes the pool's mutex, and HandOver holds that one while SetWorker takes mutex_,
    // so the opposite order could deadlock.
    MThreadHandler::QueueChanged();
}

bool MThread::Done() { return done_.load(std::memory_order_acquire); }

void MThread::Stop() { AskStop(true); }

void MThread::SetPriority(int level) {
    level = ClampLevel(level);
    std::lock_guard lock(mutex_);
    priority_.store(level, std::memory_order_release);
    if (worker_ != nullptr) MThreadHandler::SetWorkerPriority(worker_, level);
}

void MThread::WaitWhileSuspended() {
    MThread* self = running_;
    if (self == nullptr) return;
    std::unique_lock lock(self->mutex_);
    // A stop request ends the pause too, so that a suspended job can come to its end.
    self->changed_.wait(lock, [&] { return !self->suspended_.load(std::memory_order_acquire) || self->stopAsked_; });
}

MReference<IRunnable> MThread::CopyRunnable() {
    std::lock_guard lock(mutex_);
    return runnable_ ? MReference<IRunnable>(*runnable_) : MReference<IRunnable>();
}

MThread::RunnableSlot MThread::TakeRunnable() {
    std::lock_guard lock(mutex_);
    return std::move(runnable_);
}

void MThread::SetWorker(AThread* worker) {
    // Under the lock, so that a concurrent SetPriority either is seen here or
    // applies its level to this worker itself.
    std::lock_guard lock(mutex_);
    worker_ = worker;
    MThreadHandler::SetWorkerPriority(worker, priority_.load(std::memory_order_acquire));
}

void MThread::Finish() {
    {
        std::lock_guard lock(mutex_);
        // Cleared so that a later SetPriority does not change a worker that has moved on to
        // another job.
        worker_ = nullptr;
        done_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
}

void MThread::Abandon() {
    RunnableSlot dropped;
    {
        std::lock_guard lock(mutex_);
        // A thread already on a worker is left to Finish. One already done needs nothing, as when
        // RunThread has refused it and Run calls this a second time.
        if (done_.load(std::memory_order_acquire) || worker_ != nullptr) return;
        dropped = std::move(runnable_);
        done_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
}

void MThread::AskStop(bool raiseWhenIdle) {
    // The copy keeps the runnable alive while its Stop runs without mutex_, even if the worker
    // takes the slot meanwhile.
    const MReference<IRunnable> runnable = CopyRunnable();
    {
        std::lock_guard lock(mutex_);
        stopAsked_ = true;
    }
    changed_.notify_all();
    if (runnable.IsValid() || raiseWhenIdle) runnable->Stop();  // the empty handle raises "Null reference"
}

}  // namespace Core
