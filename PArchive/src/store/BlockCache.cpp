/*
 * Finds decoded blocks by stream offset and chooses which slot to reuse. Find and Take stamp slots
 * from one rising counter, so the smallest stamp is the least recently used.
 */
#include "store/BlockCache.h"

BlockCache::Slot* BlockCache::Find(int64_t start) {
    // The start >= 0 test keeps a request for -1 from matching an emptied slot.
    for (const std::unique_ptr<Slot>& slot : slots_)
        if (slot && slot->start == start && start >= 0) {
            slot->lastUse = ++clock_;
            return slot.get();
        }
    return nullptr;
}

bool BlockCache::Holds(int64_t start) const {
    for (const std::unique_ptr<Slot>& slot : slots_)
        if (slot && slot->start == start && start >= 0) return true;
    return false;
}

BlockCache::Slot& BlockCache::Take(const Slot* keep) {
    Slot* chosen = nullptr;
    for (std::unique_ptr<Slot>& slot : slots_) {
        if (!slot) {
            slot = std::make_unique<Slot>();
            chosen = slot.get();
            break;
        }
        // With four slots and one kept, a candidate is always left.
        if (slot.get() != keep && (chosen == nullptr || slot->lastUse < chosen->lastUse)) chosen = slot.get();
    }
    chosen->start = -1;
    chosen->end = -1;
    chosen->lastUse = ++clock_;
    return *chosen;
}

void BlockCache::Release() {
    for (std::unique_ptr<Slot>& slot : slots_) slot.reset();
}
