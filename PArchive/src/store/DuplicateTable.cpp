/*
 * Maps chunk digests to positions within one scope, so the scope is entered before anything is
 * looked up or inserted.
 */
#include "store/DuplicateTable.h"

#include <cstring>

size_t DuplicateTable::DigestHash::operator()(const ChunkDigest& digest) const {
    // The digest is uniform already: its first bytes are a good hash.
    size_t value;
    std::memcpy(&value, digest.data(), sizeof value);
    return value;
}

void DuplicateTable::EnterScope(int typeId, std::string_view password) {
    if (typeId == scopeType_ && password == scopePassword_) return;
    positions_.clear();
    scopeType_ = typeId;
    scopePassword_.assign(password);
}

uint64_t DuplicateTable::Find(const ChunkDigest& digest) const {
    const auto found = positions_.find(digest);
    return found == positions_.end() ? 0 : found->second;
}

// emplace leaves an existing entry alone: a digest inserted at 100 and then at 900 is still found
// at 100.
void DuplicateTable::Insert(const ChunkDigest& digest, uint64_t position) { positions_.emplace(digest, position); }
