// The background estimate of how much a job backs up: the total size, the
// number of files and the number of folders of its sources, written into the
// job as "Size" (the byte count as b2s writes it, "1 024 KB"), "Files" and
// "Folders". While a pass walks, the values are published in parentheses,
// at most once per publish interval, as provisional; the finished pass
// writes them plain, and only when they changed. Every publication tells the
// job's observers (Update with an empty handle).
//
// A JobSize takes one worker of the core pool for good, at the lowest
// priority: it waits for requests (RequestEstimate, from the job monitor),
// lets a burst of requests settle, then walks the job's sources with the
// engine's own iterators, counting every entry (neither the incremental rule
// nor the job's exclusions narrow it). A request during a walk abandons the
// pass and starts a new one. While the jobs page edits a job's name
// ("editing_job" is "1") nothing is written into the job; an edit still open
// some seconds after a pass is taken as left, its flag cleared and the
// values written. The walk shows as
// the progress action "Estimating Job Size"; cancelling it empties the three
// values.
//
// The request flag and the stop flag are atomic; the job handle is swapped
// under a lock. A failure inside a pass goes to "errors.log" and the loop
// waits for the next request.
#pragma once

#include "JobNode.h"

#include "Object/MReference.h"
#include "Thread/MRunnable.h"
#include "Thread/MThread.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// The waits of the loop, in milliseconds.
struct JobSizeTimings {
    uint32_t idle = 1000;          // between looks for a request
    uint32_t settle = 2000;        // a pass starts this long after the last request
    uint32_t publish = 1000;       // the least time between provisional values
    uint32_t editingStep = 1000;   // a finished pass waits so long per look at "editing_job"...
    int editingLooks = 5;          // ...at most so often
    uint32_t editingPoll = 100;    // a provisional value waits so long per look
};

class JobSize : public Core::MRunnable {
public:
    // A new estimator of job, already running on a pool worker with the
    // request flag clear. An empty job raises "86262128,77510585,job is null, ...".
    static Core::MReference<JobSize> Start(JobNodeRef job, JobSizeTimings timings = {});

    // The job to estimate from the next pass on.
    void SetJob(JobNodeRef job);
    // Asks for a new pass.
    void RequestEstimate() { requested_.store(true); }

    // The run loop; returns once Stop was called.
    void Run() override;
    // Stop, then waits until the loop has returned.
    void Shutdown();

private:
    explicit JobSize(JobNodeRef job, JobSizeTimings timings) : job_(std::move(job)), timings_(timings) {}

    JobNodeRef CurrentJob();
    // One look for a request, and the pass it asks for.
    void Cycle();
    // Walks job's sources and publishes; returns early when a new request
    // comes or the action is cancelled.
    void Pass(const JobNodeRef& job);

    std::mutex jobGuard_;
    JobNodeRef job_;
    std::atomic<bool> requested_{false};
    JobSizeTimings timings_;
    Core::MReference<Core::MThread> thread_;
};

using JobSizeRef = Core::MReference<JobSize>;
