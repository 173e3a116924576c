// Worker threads that take queued jobs in turn, so that the thread that
// queues them goes on meanwhile: an archive's blocks packed or unpacked, the
// files a restore writes.
//
// A job stays its owner's; a worker touches it only between taking it from
// the queue and marking it done. Each worker does its jobs' work through a
// closure made on that worker, which may keep state of its own from job to
// job (a transform's clone, say): workers share nothing but the queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Core {

class WorkerThreads {
public:
    struct Job {
        // Set under the queue's lock once the work's results are written;
        // read without it by IsDone.
        std::atomic<bool> done = false;
    };
    using Work = std::function<void(Job&)>;

    // Starts workers threads (at least one); each calls makeWork once for
    // the work it does on every job it takes.
    WorkerThreads(int workers, std::function<Work()> makeWork);
    // Drops the jobs not yet started, lets the running ones end and joins.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Queues job; it stays the caller's, untouched by it, until Wait answers
    // or Withdraw took it back.
    void Submit(Job& job);
    // Queues job without waking a worker: one that waits goes on sleeping
    // until Wake, Submit or SubmitFirst. Waking a sleeping thread costs a
    // system call; a caller queuing many small jobs wakes them by the batch.
    void Queue(Job& job);
    // Wakes every worker for the jobs queued.
    void Wake();
    // Queues job before every job queued, for work that others wait on.
    void SubmitFirst(Job& job);
    // Waits until job was done.
    void Wait(Job& job);
    // Whether job was done, without waiting or locking: cheap enough to ask
    // between any two chunks.
    static bool IsDone(const Job& job) { return job.done.load(std::memory_order_acquire); }
    // Takes job out of the queue when no worker has started it (it is then
    // neither done nor changed), else waits until it is done.
    void Withdraw(Job& job);

private:
    void Run(const std::function<Work()>& makeWork);

    std::mutex lock_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace Core
