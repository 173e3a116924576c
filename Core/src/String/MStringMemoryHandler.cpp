/*
 * Keeps text blocks in numbered rows and recycles them. Alloc looks for an idle row in the calling
 * thread's own arrays, then in a locked free index, and only then makes a new block; the row comes
 * out with count 0, so the caller must follow with IncRef. The DecRef that brings the count back
 * to 0 sends the row through Retire: into the thread's arrays, else onto the free index, else its
 * block is freed and the bare row goes to stack 0. No path holds two of the locks at once.
 */
#include "String/MStringMemoryHandler.h"

#include "Object/Exception.h"

#include <bit>
#include <memory>
#include <mutex>
#include <new>

namespace Core {

namespace {

constexpr int kPoolCode = 27935604;
constexpr int kIncRefCode = 42077383;
constexpr int kDecRefCode = 39029028;
constexpr int kIsUniqueCode = 39797945;
constexpr int kCapacityCode = 33637667;
constexpr int kFindCode = 38101093;

// The free-index stack of a capacity: the number of its base-2 digits.
constexpr int StackIndex(int capacity) { return capacity <= 0 ? 0 : std::bit_width(static_cast<unsigned>(capacity)); }

// Numbers the threads as each first needs a shard; IndexFor takes it modulo kShards, so the 17th
// shares with the first.
std::atomic<unsigned> nextShard{0};

struct RowPlace {
    int segment;
    unsigned index;
};

// Where a row lives: segment s holds 2^(firstBits + s) rows.
RowPlace PlaceOf(int id, int firstBits) {
    // Adding 2^firstBits makes the top bit tell the segment. With firstBits 8, id 255 gives n =
    // 511: segment 0, index 255; id 256 gives n = 512: segment 1, index 0.
    const unsigned n = static_cast<unsigned>(id) + (1u << firstBits);
    const int segment = std::bit_width(n) - 1 - firstBits;
    return {segment, n - ((1u << firstBits) << segment)};
}

}  // namespace

// The idle rows of the sharded classes (16 bytes to kLargestShardedBlock)
// that one thread keeps for itself. Trivially destructible, so that a value
// dropped while the thread ends, after its rows were handed back, still
// finds it (closed) and goes to the free index.
struct MStringMemoryHandler::ThreadRows {
    static constexpr int kFirstStack = 5;  // StackIndex(16)
    static constexpr int kClasses = 9;     // 16 ... 4096 bytes
    static constexpr int kPerClass = 8;
    int ids[kClasses][kPerClass];
    int counts[kClasses];
    bool handBackDue;
    bool closed;
    static_assert(kFirstStack == StackIndex(16) && kFirstStack + kClasses - 1 == StackIndex(kLargestShardedBlock));
};

thread_local MStringMemoryHandler::ThreadRows MStringMemoryHandler::threadRows_{};

// Hands a thread's own rows to its shard's free index when the thread ends.
struct MStringMemoryHandler::ThreadRowsHandBack {
    bool armed = false;
    ~ThreadRowsHandBack() {
        // Closed first: from here on Alloc and Retire leave this thread's arrays alone, and what
        // is dropped later goes to the free index.
        threadRows_.closed = true;
        MStringMemoryHandler& pool = Instance();
        for (int c = 0; c < ThreadRows::kClasses; ++c)
            while (threadRows_.counts[c] > 0) pool.RetireToIndex(threadRows_.ids[c][--threadRows_.counts[c]]);
    }
};

thread_local MStringMemoryHandler::ThreadRowsHandBack MStringMemoryHandler::threadRowsHandBack_;

MStringMemoryHandler& MStringMemoryHandler::Instance() {
    static MStringMemoryHandler* const pool = Guarded(kPoolCode, [] {
        auto* made = new MStringMemoryHandler;
        made->threadsKeepRows_ = true;
        return made;
    });
    return *pool;
}

MStringMemoryHandler::MStringMemoryHandler() : emptyText_(new char[1]{0}) {
    std::lock_guard guard(shared_.lock);
    // The first block placed in a new pool gets id 0, which makes the empty text row 0.
    PlaceBlock(1, emptyText_);
}

MStringMemoryHandler::~MStringMemoryHandler() {
    const int rows = RowCount();
    for (int id = 0; id < rows; ++id) delete[] Row(id).data;
    for (auto& segment : segments_) delete[] segment.load(std::memory_order_relaxed);
}

MStringMemoryHandler::MStringBuffer& MStringMemoryHandler::Row(int id) {
    const RowPlace place = PlaceOf(id, kFirstSegmentBits);
    return segments_[place.segment].load(std::memory_order_acquire)[place.index];
}

void MStringMemoryHandler::CheckId(int id, int raiseCode) const {
    if (id < 0 || id >= rowCount_.load(std::memory_order_acquire))
        Raise(raiseCode, "Bad string id");
}

MStringMemoryHandler::FreeIndex& MStringMemoryHandler::IndexFor(int capacity) {
    if (capacity == 0 || capacity > kLargestShardedBlock) return shared_;
    thread_local const unsigned shard = nextShard.fetch_add(1, std::memory_order_relaxed) % kShards;
    return shards_[shard];
}

// Under shared_.lock.
int MStringMemoryHandler::PlaceBlock(int capacity, char* block) {
    IntStack& empty = shared_.stacks[0];
    int id;
    if (!empty.IsEmpty()) {
        id = empty.Top();
        empty.Pop();
    } else {
        id = rowCount_.load(std::memory_order_relaxed);
        const int segment = PlaceOf(id, kFirstSegmentBits).segment;
        if (segment >= kSegments) throw std::bad_alloc();
        if (segments_[segment].load(std::memory_order_relaxed) == nullptr)
            segments_[segment].store(new MStringBuffer[(size_t{1} << kFirstSegmentBits) << segment],
                                     std::memory_order_release);
    }
    MStringBuffer& row = Row(id);
    row.capacity = capacity;
    row.data = block;
    row.ref_count.store(0, std::memory_order_relaxed);
    // Published last, with release: an id that passes CheckId's acquire load finds its segment and
    // row filled in.
    if (id == rowCount_.load(std::memory_order_relaxed)) rowCount_.store(id + 1, std::memory_order_release);
    return id;
}

// Sizes round up to a power of two from 16: 17 gives capacity 32, StackIndex 6, and so class 1 of
// the thread's own rows.
int MStringMemoryHandler::Alloc(int64_t size) {
    if (size == 1) return 0;
    if (size > kLargestBlock) throw std::bad_alloc();
    int capacity = 16;
    while (capacity < size) capacity *= 2;
    if (threadsKeepRows_ && capacity <= kLargestShardedBlock && !threadRows_.closed) {
        const int stack = StackIndex(capacity) - ThreadRows::kFirstStack;
        int& count = threadRows_.counts[stack];
        if (count > 0) return threadRows_.ids[stack][--count];
    }
    {
        FreeIndex& index = IndexFor(capacity);
        std::lock_guard guard(index.lock);
        IntStack& idle = index.stacks[StackIndex(capacity)];
        if (!idle.IsEmpty()) {
            const int id = idle.Top();
            idle.Pop();
            return id;
        }
    }
    // Allocated outside the lock, so other threads do not wait for it; the unique_ptr frees the
    // block if PlaceBlock throws.
    std::unique_ptr<char[]> block(new char[static_cast<size_t>(capacity)]);
    std::lock_guard guard(shared_.lock);
    const int id = PlaceBlock(capacity, block.get());
    block.release();
    return id;
}

char* MStringMemoryHandler::IncRef(int id) {
    return Guarded(kIncRefCode, [&] {
        CheckId(id, 54881562);
        MStringBuffer& row = Row(id);
        // Relaxed is enough: the caller already holds the row or has just got it from Alloc.
        if (id != 0) row.ref_count.fetch_add(1, std::memory_order_relaxed);
        return row.data;
    });
}

void MStringMemoryHandler::DecRef(int id) {
    Guarded(kDecRefCode, [&] {
        CheckId(id, 94618586);
        if (id == 0) return;
        MStringBuffer& row = Row(id);
        // acq_rel: every holder's use of the block happens before the block is
        // reused or freed by whoever drops the last reference.
        const int before = row.ref_count.fetch_sub(1, std::memory_order_acq_rel);
        if (before < 1) {
            // Puts the count back before raising, so a surplus release does not leave it below
            // zero.
            row.ref_count.fetch_add(1, std::memory_order_relaxed);
            Raise(16600364, "String deallocated twice");
        }
        if (before == 1) Retire(id);
    });
}

void MStringMemoryHandler::Retire(int id) {
    const int capacity = Row(id).capacity;
    // Below 16 bytes the class number would be negative, so the check on capacity also guards the
    // array index.
    if (threadsKeepRows_ && capacity >= 16 && capacity <= kLargestShardedBlock && !threadRows_.closed) {
        const int stack = StackIndex(capacity) - ThreadRows::kFirstStack;
        int& count = threadRows_.counts[stack];
        if (count < ThreadRows::kPerClass) {
            if (!threadRows_.handBackDue) {
                // The first use of the hand-back registers it to run when
                // the thread ends.
                threadRows_.handBackDue = true;
                threadRowsHandBack_.armed = true;
            }
            threadRows_.ids[stack][count++] = id;
            return;
        }
    }
    RetireToIndex(id);
}

void MStringMemoryHandler::RetireToIndex(int id) {
    MStringBuffer& row = Row(id);
    {
        FreeIndex& index = IndexFor(row.capacity);
        std::lock_guard guard(index.lock);
        IntStack& idle = index.stacks[StackIndex(row.capacity)];
        // Either limit stops the class: 16-byte blocks end at 64 in number, 64 KiB blocks at 16,
        // as 16 * 65536 is no longer below 1 MiB.
        if (idle.Size() < kIdleBlocksPerClass && int64_t{idle.Size()} * row.capacity < kIdleBytesPerClass) {
            idle.Push(id);
            return;
        }
    }
    // No other thread knows this row now: it has no holder and is on no stack.
    delete[] row.data;
    row.data = nullptr;
    row.capacity = 0;
    // The index lock is released by now, and must be: for a large block it was shared_.lock, which
    // one thread cannot take twice.
    std::lock_guard guard(shared_.lock);
    shared_.stacks[0].Push(id);
}

bool MStringMemoryHandler::IsUnique(int id) {
    return Guarded(kIsUniqueCode, [&] {
        CheckId(id, 67715555);
        // The answer lasts only if the caller is that one holder, since a new reference can then
        // come only from the caller's own value. The acquire load pairs with DecRef, so a former
        // holder's use of the block is over before the caller writes.
        return id != 0 && Row(id).ref_count.load(std::memory_order_acquire) == 1;
    });
}

int MStringMemoryHandler::Capacity(int id) {
    return Guarded(kCapacityCode, [&] {
        CheckId(id, 51581964);
        // Capacity changes only while a row has no holder, so a holder reads it without a lock.
        return Row(id).capacity;
    });
}

int MStringMemoryHandler::RefCount(int id) {
    CheckId(id, 67715555);
    return Row(id).ref_count.load(std::memory_order_acquire);
}

IntStack& MStringMemoryHandler::Find(int capacity) {
    return Guarded(kFindCode, [&]() -> IntStack& { return IndexFor(capacity).stacks[StackIndex(capacity)]; });
}

}  // namespace Core
