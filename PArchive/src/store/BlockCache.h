// The decoded blocks that a reading store keeps, each named by the stream
// offset of its header: entries read in another order than they were written
// (a walk lists names sorted) and references into earlier blocks then find
// their block decoded already. A fixed number of blocks, whatever the size
// of the archive; the least recently used one makes room.
#pragma once

#include "store/Block.h"

#include <array>
#include <cstdint>
#include <memory>

class BlockCache {
public:
    struct Slot {
        Block block;
        int64_t start = -1;  // stream offset of the block's header; -1: empty
        int64_t end = -1;    // stream offset just after its tail
        uint64_t lastUse = 0;
    };

    static constexpr size_t kSlots = 4;

    // The slot holding the block at start, marked as used now; null when none.
    Slot* Find(int64_t start);
    // Whether a slot holds the block at start; no use is marked.
    bool Holds(int64_t start) const;
    // The least recently used slot other than keep, emptied for a new block
    // and marked as used now. Slots are made when first needed.
    Slot& Take(const Slot* keep);
    // Frees every slot.
    void Release();

private:
    std::array<std::unique_ptr<Slot>, kSlots> slots_;
    uint64_t clock_ = 0;
};
