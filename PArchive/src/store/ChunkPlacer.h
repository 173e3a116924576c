// The thread that places the chunks of the entries being written while the
// store's caller reads on: with several workers, AddFile, AddData and
// CloseFile are queued here with a copy of their bytes, and this thread does
// what they would have done on the caller's thread (the digest of each chunk
// for equal data, filling the block, handing full blocks to the workers,
// putting the encoded ones on the stream).
//
// One thread queues; it waits while every slot is taken. Anything else the
// store does first waits until nothing is queued (Drain), so the two threads
// never work on the store at once: the queue's lock orders their work. The
// placing thread is woken once a few items wait (a waking costs more than
// placing a small one) and by Drain, so items may wait until then.
// A failure of a placed chunk ends the placing: what is queued after it is
// dropped, and every later Queue and Drain raises it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

class ChunkPlacer {
public:
    // Places one queued item on the placing thread: its kind (the caller's
    // own numbers) and its bytes.
    using Place = std::function<void(int kind, std::span<const uint8_t> bytes)>;

    // Starts the placing thread; slots chunks of up to slotSize bytes wait.
    // Each item counts as its length plus overhead in PendingBytes.
    ChunkPlacer(Place place, size_t slots, size_t slotSize, uint64_t overhead);
    // Drops what is still queued, lets the item being placed end and joins.
    ~ChunkPlacer();
    ChunkPlacer(const ChunkPlacer&) = delete;
    ChunkPlacer& operator=(const ChunkPlacer&) = delete;

    // Queues an item of kind with a copy of bytes (at most slotSize of
    // them), waiting for a free slot. Raises the placing failure, if any.
    void Queue(int kind, std::span<const uint8_t> bytes);
    // Waits until everything queued was placed; raises the placing failure,
    // if any.
    void Drain();
    // What the items queued and not yet placed count, the item being placed
    // included; 0 once everything queued was placed.
    uint64_t PendingBytes() const;

private:
    struct Slot {
        std::unique_ptr<uint8_t[]> bytes;
        size_t length = 0;
        int kind = 0;
    };
    void Run();
    void RaiseFailure() const;
    // How many queued items wake the placing thread.
    size_t WakeCount() const;

    const Place place_;
    const size_t slotSize_;
    const uint64_t overhead_;
    std::vector<Slot> slots_;
    mutable std::mutex lock_;
    std::condition_variable queued_;
    std::condition_variable freed_;
    // The slot placed next and how many are queued after it (it included).
    size_t head_ = 0;
    size_t count_ = 0;
    uint64_t pendingBytes_ = 0;
    std::exception_ptr failure_;
    bool placerWaits_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
