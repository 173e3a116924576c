// The data chunks that reference chunks of a reading store pointed at, kept
// by their position: a restore meets the same duplicate (a licence text, an
// icon shipped by many packages) again and again, and each time its bytes
// are here instead of in a block that the walk has long left and would read
// and decode again. Holds at most kMostBytes of chunk data; the chunk kept
// longest makes room.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <unordered_map>
#include <vector>

class ReferencedChunks {
public:
    static constexpr size_t kMostBytes = size_t(32) << 20;

    // The bytes of the chunk at position, or an empty span when none is kept
    // (a data chunk is never empty).
    std::span<const uint8_t> Find(uint64_t position) const;
    // Keeps a copy of the chunk at position and answers it.
    std::span<const uint8_t> Keep(uint64_t position, std::span<const uint8_t> data);
    // Forgets every chunk.
    void Clear();

private:
    std::unordered_map<uint64_t, std::vector<uint8_t>> chunks_;
    std::deque<uint64_t> order_;
    size_t bytes_ = 0;
};
