/*
 * Map, queue and byte count change together: each kept position stands once in the queue, oldest
 * first, and a lookup does not renew it.
 */
#include "store/ReferencedChunks.h"

std::span<const uint8_t> ReferencedChunks::Find(uint64_t position) const {
    const auto found = chunks_.find(position);
    if (found == chunks_.end()) return {};
    return found->second;
}

std::span<const uint8_t> ReferencedChunks::Keep(uint64_t position, std::span<const uint8_t> data) {
    // Making room frees the bytes behind spans answered earlier, so rely on those only until the
    // next Keep or Clear.
    while (!order_.empty() && bytes_ + data.size() > kMostBytes) {
        const auto oldest = chunks_.find(order_.front());
        bytes_ -= oldest->second.size();
        chunks_.erase(oldest);
        order_.pop_front();
    }
    auto [kept, added] = chunks_.try_emplace(position, data.begin(), data.end());
    if (added) {
        order_.push_back(position);
        bytes_ += data.size();
    }
    return kept->second;
}

void ReferencedChunks::Clear() {
    chunks_.clear();
    order_.clear();
    bytes_ = 0;
}
