/*
 * Keeps the process-wide archive state in one struct that State() builds on first use. The
 * accessors do not take the lock themselves, so a caller holds ArchiveLock() around them.
 */
#include "fs/ArchiveState.h"

#include <map>

namespace {

// Never destroyed: archive objects held by static objects may still close
// during the process's exit.
struct SharedState {
    Core::MCriticalSection lock;
    std::map<IndexCacheKey, std::shared_ptr<IndexNode>> indexes;
    Core::MString rescueRecord;
};

SharedState& State() {
    static SharedState* state = new SharedState;
    return *state;
}

}  // namespace

Core::MCriticalSection& ArchiveLock() { return State().lock; }

std::shared_ptr<IndexNode> FindCachedIndex(const IndexCacheKey& key) {
    const auto found = State().indexes.find(key);
    return found == State().indexes.end() ? nullptr : found->second;
}

// A root already cached under key is replaced; holders of the old shared_ptr keep that tree alive.
void CacheIndex(const IndexCacheKey& key, std::shared_ptr<IndexNode> root) { State().indexes[key] = std::move(root); }

Core::MString CurrentRescueRecord() { return State().rescueRecord; }

void SetCurrentRescueRecord(const Core::MString& record) { State().rescueRecord = record; }
