/*
 * Runs jobs on a set of threads that share one queue under lock_. Submitters queue a job's address
 * and signal queued_. A thread takes the front job, works on it without the lock, marks it done
 * and signals finished_, on which Wait and Withdraw sleep. A job must stay alive until it is done
 * or withdrawn.
 */
#include "Thread/WorkerThreads.h"

#include <algorithm>

namespace Core {

WorkerThreads::WorkerThreads(int workers, std::function<Work()> makeWork) {
    try {
        for (int i = 0; i < std::max(1, workers); ++i)
            threads_.emplace_back([this, makeWork] { Run(makeWork); });
    } catch (...) {
        // No thread to be had for the rest: the ones started do the work,
        // and with none the failure is the caller's.
        if (threads_.empty()) throw;
    }
}

WorkerThreads::~WorkerThreads() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        queue_.clear();
    }
    queued_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void WorkerThreads::Submit(Job& job) {
    Queue(job);
    queued_.notify_one();
}

// Wakes no thread, so a caller can queue several jobs and then call Wake once.
void WorkerThreads::Queue(Job& job) {
    std::lock_guard guard(lock_);
    job.done.store(false, std::memory_order_relaxed);
    queue_.push_back(&job);
}

void WorkerThreads::Wake() { queued_.notify_all(); }

void WorkerThreads::SubmitFirst(Job& job) {
    {
        std::lock_guard guard(lock_);
        job.done.store(false, std::memory_order_relaxed);
        queue_.push_front(&job);
    }
    queued_.notify_one();
}

void WorkerThreads::Wait(Job& job) {
    std::unique_lock guard(lock_);
    finished_.wait(guard, [&] { return job.done.load(std::memory_order_relaxed); });
}

// Once this returns no thread uses the job: it was taken out unrun, with done still false, or
// waited for until finished.
void WorkerThreads::Withdraw(Job& job) {
    std::unique_lock guard(lock_);
    if (const auto queued = std::find(queue_.begin(), queue_.end(), &job); queued != queue_.end()) {
        queue_.erase(queued);
        return;
    }
    finished_.wait(guard, [&] { return job.done.load(std::memory_order_relaxed); });
}

void WorkerThreads::Run(const std::function<Work()>& makeWork) {
    const Work work = makeWork();
    std::unique_lock guard(lock_);
    for (;;) {
        queued_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        Job& job = *queue_.front();
        queue_.pop_front();
        guard.unlock();
        work(job);
        // done changes under the lock, so a waiter cannot miss it between its check and its sleep.
        guard.lock();
        job.done.store(true, std::memory_order_release);
        finished_.notify_all();
    }
}

}  // namespace Core
