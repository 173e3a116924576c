// The string pool: reference-counted text blocks in capacity classes of
// powers of two, with idle blocks kept back for reuse. Private to baselib.
#pragma once

#include "String/IntStack.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Core {

// Rows of (capacity, reference count, block), addressed by id. Row 0 is the
// shared empty text: one zero byte, never freed, never counted, never handed to
// a writer. A free index of 32 stacks keeps row ids: stack 0 the rows without
// a block, stack k (1..31) the idle rows whose block has 2^(k-1) bytes. Each
// class keeps at most 64 idle blocks and at most 1 MiB of them.
//
// Thread safety: reference counts are atomic, so copying and releasing a value
// take no lock; rows live in segments that never move, so an id is checked
// against the row count without a lock. Locks guard the free index and the
// placing of blocks in rows. So that threads churning temporaries do not
// queue on one lock, the classes up to 4 KiB have a free index per shard of
// threads (each thread keeps to one shard); larger classes and the rows
// without a block are shared. In the process-wide pool each thread also
// keeps up to 8 idle rows of each of those classes for itself, taken and
// given back without a lock (a value made and dropped at once, as most
// are, then costs no lock at all); a thread that ends hands them to its
// shard's free index.
class MStringMemoryHandler {
public:
    static constexpr int64_t kLargestBlock = int64_t{1} << 30;
    static constexpr int kIdleBlocksPerClass = 64;
    static constexpr int64_t kIdleBytesPerClass = 1048576;

    // The process-wide pool, made on first use and never destroyed, so that
    // values destroyed during exit still find it.
    static MStringMemoryHandler& Instance();

    MStringMemoryHandler();
    // Frees every block; only pools made apart from Instance() are destroyed.
    ~MStringMemoryHandler();
    MStringMemoryHandler(const MStringMemoryHandler&) = delete;
    MStringMemoryHandler& operator=(const MStringMemoryHandler&) = delete;

    // A row whose block holds at least size bytes, with no holder yet; 1 gives
    // row 0. Above 2^30 bytes it fails as an allocation failure.
    int Alloc(int64_t size);
    // One holder more; returns the row's block.
    char* IncRef(int id);
    // One holder less; without holders the block goes idle or is freed.
    void DecRef(int id);
    // True when exactly one value holds the row (never for row 0).
    bool IsUnique(int id);
    // The size of the row's block.
    int Capacity(int id);
    // The free-index stack that the calling thread uses for a capacity (0 for
    // the rows without a block). Read it only while no other thread uses the
    // pool.
    IntStack& Find(int capacity);

    // The shared empty text's byte.
    const char* EmptyText() const { return emptyText_; }
    // Number of rows, row 0 included.
    int RowCount() const { return rowCount_.load(std::memory_order_acquire); }
    // Number of holders of a row (for inspection; row 0 reports 0).
    int RefCount(int id);

private:
    // One row to a cache line, so that threads counting on different rows do
    // not slow each other down.
    struct alignas(64) MStringBuffer {
        std::atomic<int32_t> ref_count{0};
        int32_t capacity = 0;
        char* data = nullptr;
    };

    struct alignas(64) FreeIndex {
        std::mutex lock;
        IntStack stacks[32];
    };

    // Rows are kept in segments of 256, 512, 1024 ... rows, so that a row
    // never moves once made.
    static constexpr int kFirstSegmentBits = 8;
    static constexpr int kSegments = 24;
    static constexpr int kShards = 16;
    static constexpr int kLargestShardedBlock = 4096;

    MStringBuffer& Row(int id);
    void CheckId(int id, int raiseCode) const;
    // The free index that holds the idle blocks of a capacity for the calling
    // thread; the shared one also holds the rows without a block.
    FreeIndex& IndexFor(int capacity);
    // Places a block in a row without one, or in a new row.
    int PlaceBlock(int capacity, char* block);
    // Puts a row that lost its last holder among the calling thread's own
    // idle rows, else on its idle stack, or frees its block and moves the
    // row to stack 0.
    void Retire(int id);
    // The same, past the thread's own idle rows.
    void RetireToIndex(int id);

    // The calling thread's own idle rows, and what hands them back when it ends.
    struct ThreadRows;
    struct ThreadRowsHandBack;
    static thread_local ThreadRows threadRows_;
    static thread_local ThreadRowsHandBack threadRowsHandBack_;

    FreeIndex shared_;
    FreeIndex shards_[kShards];
    std::atomic<MStringBuffer*> segments_[kSegments] = {};
    std::atomic<int> rowCount_{0};
    char* emptyText_;
    // Only the process-wide pool lets threads keep rows of their own: any
    // other pool's rows stay where its owner can count them.
    bool threadsKeepRows_ = false;
};

}  // namespace Core
