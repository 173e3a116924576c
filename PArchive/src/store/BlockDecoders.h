// The workers that decode the blocks a reading store will walk next while it
// hands out the chunks of the block before.
//
// The reader reads each block's payload from the stream itself and hands it
// over as a job; a worker decodes it into the job's own block with the job's
// own transform, so that workers share nothing but the queue and never touch
// the stream. A job's buffers and transform are kept and reused for every
// block it carries, so memory follows the most blocks ever ahead, which the
// reader bounds.
#pragma once

#include "DataTransform.h"
#include "store/Block.h"
#include "Thread/WorkerThreads.h"
#include "store/PageBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

class BlockDecoders : public Core::WorkerThreads {
public:
    struct Job : Core::WorkerThreads::Job {
        // Where the block lies: the stream offsets of its header and of the
        // byte after its tail.
        int64_t start = -1;
        int64_t end = -1;
        PageBuffer payload{StoreFormat::kBlockSize};
        uint32_t payloadLength = 0;
        std::unique_ptr<DataTransform> transform;
        // Decoded: the block holds its chunks and nothing after them.
        // Failed: the block is cleared again, whatever the failure.
        Block block;
        bool decoded = false;
        // Reader's marks: how far its reference chunks were looked at, and
        // whether all were; the last block whose references it was decoded
        // for (-1: none), and the positions of the chunks in it that those
        // references point at.
        uint32_t scannedTo = 0;
        bool scanned = false;
        int64_t neededBy = -1;
        std::vector<uint64_t> targets;
    };

    // Starts workers threads (at least one).
    explicit BlockDecoders(int workers);

    // Queues job for decoding, its marks cleared; it stays the caller's,
    // untouched by it, until Wait answers or Withdraw took it back.
    void Submit(Job& job);
};
