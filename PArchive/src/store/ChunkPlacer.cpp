#include "store/ChunkPlacer.h"

#include <algorithm>
#include <cstring>

namespace {

// The largest item copied into its slot while the queue's lock is held.
constexpr size_t kCopiedUnderLock = 4096;

}  // namespace

ChunkPlacer::ChunkPlacer(Place place, size_t slots, size_t slotSize, uint64_t overhead)
    : place_(std::move(place)), slotSize_(slotSize), overhead_(overhead), slots_(std::max<size_t>(1, slots)) {
    for (Slot& slot : slots_) slot.bytes.reset(new uint8_t[slotSize_]);
    thread_ = std::thread([this] { Run(); });
}

ChunkPlacer::~ChunkPlacer() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    queued_.notify_all();
    thread_.join();
}

void ChunkPlacer::RaiseFailure() const {
    if (failure_) std::rethrow_exception(failure_);
}

void ChunkPlacer::Queue(int kind, std::span<const uint8_t> bytes) {
    std::unique_lock guard(lock_);
    freed_.wait(guard, [&] { return failure_ || count_ < slots_.size(); });
    RaiseFailure();
    // The slot after the queued ones is the placing thread's only once
    // counted, so a large chunk is copied into it without the lock; a small
    // one (a name, an entry's end, a small file) costs less to copy than to
    // take the lock again.
    Slot& slot = slots_[(head_ + count_) % slots_.size()];
    slot.kind = kind;
    slot.length = std::min(bytes.size(), slotSize_);
    if (slot.length > kCopiedUnderLock) {
        guard.unlock();
        std::memcpy(slot.bytes.get(), bytes.data(), slot.length);
        guard.lock();
        // A failure meanwhile dropped everything queued: this chunk goes too.
        RaiseFailure();
    } else if (slot.length > 0) {
        std::memcpy(slot.bytes.get(), bytes.data(), slot.length);
    }
    ++count_;
    pendingBytes_ += slot.length + overhead_;
    // A waking costs more than placing a small item: the placing thread is
    // woken once a few items wait, and by Drain.
    const bool wake = placerWaits_ && count_ >= WakeCount();
    guard.unlock();
    if (wake) queued_.notify_one();
}

// A quarter of the slots: the placing thread idles through most of a backup
// (all but the stretches of large files), and every waking is a system call
// on the reading thread; three quarters of the slots stay to fill meanwhile.
size_t ChunkPlacer::WakeCount() const { return std::max<size_t>(1, slots_.size() / 4); }

void ChunkPlacer::Drain() {
    std::unique_lock guard(lock_);
    if (count_ > 0 && placerWaits_) queued_.notify_one();
    freed_.wait(guard, [&] { return count_ == 0; });
    RaiseFailure();
}

uint64_t ChunkPlacer::PendingBytes() const {
    std::lock_guard guard(lock_);
    return pendingBytes_;
}

void ChunkPlacer::Run() {
    std::unique_lock guard(lock_);
    for (;;) {
        placerWaits_ = true;
        queued_.wait(guard, [&] { return stopping_ || count_ > 0; });
        placerWaits_ = false;
        if (stopping_) return;
        const Slot& slot = slots_[head_];
        guard.unlock();
        std::exception_ptr failure;
        try {
            place_(slot.kind, std::span<const uint8_t>(slot.bytes.get(), slot.length));
        } catch (...) {
            failure = std::current_exception();
        }
        guard.lock();
        if (failure) {
            failure_ = failure;
            count_ = 0;
            pendingBytes_ = 0;
        } else {
            head_ = (head_ + 1) % slots_.size();
            --count_;
            pendingBytes_ -= slot.length + overhead_;
        }
        freed_.notify_all();
    }
}
