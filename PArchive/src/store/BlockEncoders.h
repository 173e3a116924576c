// The workers that run full blocks through their transform while the writing
// thread fills the next ones.
//
// The writer hands each full block over as a job; a worker encodes it into
// the job's own payload buffer with a transform of its own (a clone of the
// job's, made again whenever the job's transform changes), so that workers
// share nothing but the queue. The writer waits for each job in block order
// and puts the finished blocks on the stream itself: no worker touches it.
//
// A block whose reference chunks point at blocks not yet on the stream
// cannot be encoded whole until those are written. Such a block goes to a
// worker at once to be packed ahead around the holes its unknown targets
// leave; once the targets are known the writer hands it back to be
// finished, before every other job, so that the blocks waiting on it wait
// for the finish only.
//
// A job's buffers are mapped once and reused for every block it carries:
// the worker clears the block once it is encoded, the writer reuses the
// payload once it is on the stream. Memory thus follows the most blocks
// ever in flight, whose number the writer bounds, and never the data
// written.
#pragma once

#include "DataTransform.h"
#include "store/Block.h"
#include "Thread/WorkerThreads.h"
#include "store/PageBuffer.h"

#include <exception>
#include <memory>
#include <vector>

class BlockEncoders : public Core::WorkerThreads {
public:
    struct Job : Core::WorkerThreads::Job {
        Block block;
        // The transform the block was filled under; workers only read it.
        std::shared_ptr<const DataTransform> transform;
        PageBuffer payload{StoreFormat::kBlockSize};
        int payloadLength = 0;
        // The transform's failure, raised again by the writer in block order.
        std::exception_ptr failure;
        // The work asked for: the block encoded whole; packed ahead around
        // holes (the block stays for its finish); or finished from what was
        // packed ahead.
        enum class Step { Whole, Ahead, Finish };
        Step step = Step::Whole;
        std::vector<PackHole> holes;
        AheadPack ahead;
    };

    // Starts workers threads (at least one).
    explicit BlockEncoders(int workers);

    // Queues job for step; the job stays the caller's, untouched by it
    // until Wait answers. A finish goes before every job queued.
    void Submit(Job& job, Job::Step step);
};

// The number of workers an archive writer uses: CAIRNSTOW_ARCHIVE_WORKERS
// when it holds a number from 1 on, else the CPUs the process may run on;
// at most 16 either way.
int ArchiveWorkerCount();
