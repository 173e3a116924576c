#include "store/BlockDecoders.h"

#include <algorithm>

BlockDecoders::BlockDecoders(int workers) {
    try {
        for (int i = 0; i < std::max(1, workers); ++i) threads_.emplace_back([this] { Run(); });
    } catch (...) {
        // No thread to be had for the rest: the ones started do the work,
        // and with none the failure is the caller's.
        if (threads_.empty()) throw;
    }
}

BlockDecoders::~BlockDecoders() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        queue_.clear();
    }
    queued_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void BlockDecoders::Submit(Job& job) {
    {
        std::lock_guard guard(lock_);
        job.done = false;
        job.decoded = false;
        job.scannedTo = 0;
        job.scanned = false;
        queue_.push_back(&job);
    }
    queued_.notify_one();
}

void BlockDecoders::Wait(Job& job) {
    std::unique_lock guard(lock_);
    finished_.wait(guard, [&] { return job.done; });
}

bool BlockDecoders::IsDone(Job& job) {
    std::lock_guard guard(lock_);
    return job.done;
}

void BlockDecoders::Withdraw(Job& job) {
    std::unique_lock guard(lock_);
    if (const auto queued = std::find(queue_.begin(), queue_.end(), &job); queued != queue_.end()) {
        queue_.erase(queued);
        return;
    }
    finished_.wait(guard, [&] { return job.done; });
}

void BlockDecoders::Run() {
    std::unique_lock guard(lock_);
    for (;;) {
        queued_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        Job& job = *queue_.front();
        queue_.pop_front();
        guard.unlock();
        int length = 0;
        try {
            length = job.transform->Decode(job.block.DecodeTarget(), {job.payload.get(), job.payloadLength});
        } catch (...) {
            // The reader reads a block that failed again the ordinary way,
            // and that read reports the failure.
            length = 0;
        }
        if (length > 0) {
            job.block.Decoded(uint32_t(length));
        } else {
            // The decoder may have left anything in the buffer.
            job.block.Decoded(uint32_t(StoreFormat::kBlockSize));
            job.block.Clear();
        }
        guard.lock();
        job.decoded = length > 0;
        job.done = true;
        finished_.notify_all();
    }
}
