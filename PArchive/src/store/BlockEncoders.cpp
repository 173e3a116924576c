#include "store/BlockEncoders.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMostWorkers = 16;

}  // namespace

BlockEncoders::BlockEncoders(int workers) {
    try {
        for (int i = 0; i < std::max(1, workers); ++i) threads_.emplace_back([this] { Run(); });
    } catch (...) {
        // No thread to be had for the rest: the ones started do the work,
        // and with none the failure is the caller's.
        if (threads_.empty()) throw;
    }
}

BlockEncoders::~BlockEncoders() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        queue_.clear();
    }
    queued_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void BlockEncoders::Submit(Job& job) {
    {
        std::lock_guard guard(lock_);
        job.done.store(false, std::memory_order_relaxed);
        job.failure = nullptr;
        queue_.push_back(&job);
    }
    queued_.notify_one();
}

void BlockEncoders::Wait(Job& job) {
    std::unique_lock guard(lock_);
    finished_.wait(guard, [&] { return job.done.load(std::memory_order_relaxed); });
}

void BlockEncoders::Run() {
    std::shared_ptr<const DataTransform> source;
    std::unique_ptr<DataTransform> own;
    std::unique_lock guard(lock_);
    for (;;) {
        queued_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        Job& job = *queue_.front();
        queue_.pop_front();
        guard.unlock();
        try {
            if (job.transform != source) {
                own = job.transform->Clone();
                source = job.transform;
            }
            job.payloadLength = own->Encode({job.payload.get(), StoreFormat::kBlockSize}, job.block.Used());
        } catch (...) {
            job.failure = std::current_exception();
        }
        // Encoded or failed, the block's data is never needed again; its
        // buffer is kept for the next block the job takes.
        job.block.Clear();
        guard.lock();
        job.done.store(true, std::memory_order_release);
        finished_.notify_all();
    }
}

int ArchiveWorkerCount() {
    if (const char* text = std::getenv("CAIRNSTOW_ARCHIVE_WORKERS")) {
        char* end = nullptr;
        const long asked = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && asked >= 1) return int(std::min<long>(asked, kMostWorkers));
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
    return std::clamp(CPU_COUNT(&allowed), 1, kMostWorkers);
}
