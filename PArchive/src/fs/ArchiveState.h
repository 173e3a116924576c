// What every archive object of the process shares: the archive lock, the
// cache of indexes read or rebuilt, and the rescue record of the archive
// whose values file was read last. The cache and the record are touched only
// under the archive lock.
#pragma once

#include "String/MString.h"
#include "Thread/MCriticalSection.h"
#include "fs/IndexNode.h"

#include <cstdint>
#include <memory>
#include <string>

// The one recursive lock around all work on archives: closing and walking
// call into each other while they hold it.
Core::MCriticalSection& ArchiveLock();

// An archive as the cache knows it: the first block's stamp alone could be
// shared by two archives, so the stream's name and size take part.
struct IndexCacheKey {
    uint32_t storeId = 0;
    std::string streamName;
    int64_t streamSize = 0;

    auto operator<=>(const IndexCacheKey&) const = default;
};

// The root cached for key, null when none. Entries are never removed.
std::shared_ptr<IndexNode> FindCachedIndex(const IndexCacheKey& key);
void CacheIndex(const IndexCacheKey& key, std::shared_ptr<IndexNode> root);

// The "safe_p" text of the values file read last; empty until one is read.
Core::MString CurrentRescueRecord();
void SetCurrentRescueRecord(const Core::MString& record);
