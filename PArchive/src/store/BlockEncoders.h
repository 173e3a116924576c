// The workers that run full blocks through their transform while the writing
// thread fills the next ones.
//
// The writer hands each full block over as a job; a worker encodes it into
// the job's own payload buffer with a transform of its own (a clone of the
// job's, made again whenever the job's transform changes), so that workers
// share nothing but the queue. The writer waits for each job in block order
// and puts the finished blocks on the stream itself: no worker touches it.
//
// A job's buffers are mapped once and reused for every block it carries:
// the worker clears the block once it is encoded, the writer reuses the
// payload once it is on the stream. Memory thus follows the most blocks
// ever in flight, whose number the writer bounds, and never the data
// written.
#pragma once

#include "DataTransform.h"
#include "store/Block.h"
#include "store/BlockWorkers.h"
#include "store/PageBuffer.h"

#include <exception>
#include <memory>

class BlockEncoders : public BlockWorkers {
public:
    struct Job : BlockWorkers::Job {
        Block block;
        // The transform the block was filled under; workers only read it.
        std::shared_ptr<const DataTransform> transform;
        PageBuffer payload{StoreFormat::kBlockSize};
        int payloadLength = 0;
        // The transform's failure, raised again by the writer in block order.
        std::exception_ptr failure;
        // Set while the job carries the first bytes of a block whose later
        // ones are not final yet: how many are, and the encoding begun on
        // them (null when the transform encodes only whole blocks or has
        // not begun).
        uint32_t finalBytes = 0;
        std::unique_ptr<DataTransform::Beginning> begun;
    };

    // Starts workers threads (at least one).
    explicit BlockEncoders(int workers);

    // Queues job for encoding; the job stays the caller's, untouched by it
    // until Wait answers. A job whose beginning was encoded has the rest
    // encoded onto it.
    void Submit(Job& job);
    // Queues job for the encoding of its block's first finalBytes bytes
    // alone (from 1 on), going on with the beginning it holds; the block is
    // kept for the rest, which Submit queues once the beginning is done. A
    // transform that cannot begin leaves the whole block to Submit.
    void SubmitBeginning(Job& job, uint32_t finalBytes);
};

// The number of workers an archive writer uses: CAIRNSTOW_ARCHIVE_WORKERS
// when it holds a number from 1 on, else the CPUs the process may run on;
// at most 16 either way.
int ArchiveWorkerCount();
