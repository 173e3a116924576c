// The writer's table of data chunks already stored: from the digest of a
// chunk's bytes to the position of its first copy.
//
// A reference is only ever read back under the transform of the block it
// points into, so the table holds chunks of one scope: a transform type and a
// password. Entering a new scope empties it; data written under one password
// (the archive's, or the values file's own) never points into blocks of
// another.
#pragma once

#include "store/Digests.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class DuplicateTable {
public:
    // Empties the table when typeId or password differ from the current scope.
    void EnterScope(int typeId, std::string_view password);

    // The position stored for digest, 0 when none.
    uint64_t Find(const ChunkDigest& digest) const;
    void Insert(const ChunkDigest& digest, uint64_t position);

private:
    struct DigestHash {
        size_t operator()(const ChunkDigest& digest) const;
    };

    std::unordered_map<ChunkDigest, uint64_t, DigestHash> positions_;
    int scopeType_ = -1;
    std::string scopePassword_;
};
