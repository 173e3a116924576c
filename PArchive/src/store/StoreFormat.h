// The block store's layout on the stream and in a decoded block. Writer and
// reader share these values; changing one makes existing archives unreadable.
//
// A block is a 32-byte header, the transform's payload and a 24-byte tail,
// all integers little-endian. Its decoded data is a run of chunks: a length
// word n (1 to 65,536), a type word and n bytes; the run ends at a zero
// length word. A position names a place in an archive as (stream offset of a
// block header << 24) | offset in that block's decoded data.
#pragma once

#include "Platform/LittleEndian.h"

#include <cstddef>
#include <cstdint>

namespace StoreFormat {

// Every record's integers, little-endian.
using Core::GetLE32;
using Core::GetLE64;
using Core::PutLE32;
using Core::PutLE64;

inline constexpr size_t kBlockSize = 4194304;  // decoded block and transfer buffer
inline constexpr uint32_t kMaxChunkData = 65536;
inline constexpr uint32_t kChunkHeaderSize = 8;
// A block counts as full once fewer than this many bytes remain after its chunks.
inline constexpr uint32_t kFullReserve = 196608;

inline constexpr uint32_t kHeaderSize = 32;
inline constexpr uint32_t kHeaderMark1 = 0x705CA607;
inline constexpr uint32_t kHeaderMark2 = 0x000A1636;
inline constexpr uint32_t kTailSize = 24;
inline constexpr uint32_t kTailMark1 = 0x9DD046E4;
inline constexpr uint32_t kTailMark2 = 0x00198452;
// Header and tail lengths a reader accepts; the bytes beyond the record are skipped.
inline constexpr uint32_t kMinRecordLength = 4;
inline constexpr uint32_t kMaxRecordLength = 4095;

inline constexpr uint32_t kChunkName = 0x01C8FCF3;       // the entry's path and a zero byte
inline constexpr uint32_t kChunkData = 0x01C8FCF4;       // content bytes
inline constexpr uint32_t kChunkReference = 0x01C8FCF5;  // u64 position of an earlier data chunk
inline constexpr uint32_t kChunkEnd = 0x01C8FCF6;        // u64 number of content bytes
// Type words a reader takes for chunks; others end a block's chunks.
inline constexpr uint32_t kFirstChunkType = 0x01C8FCF2;
inline constexpr uint32_t kLastChunkType = 0x01C900DA;

inline constexpr int kOffsetBits = 24;
inline constexpr uint64_t kOffsetMask = (uint64_t(1) << kOffsetBits) - 1;
// Block offsets at or beyond this no longer fit a position.
inline constexpr uint64_t kBlockOffsetLimit = uint64_t(1) << (64 - kOffsetBits);

inline constexpr uint64_t MakePosition(uint64_t blockOffset, uint32_t inBlock) {
    return (blockOffset << kOffsetBits) | inBlock;
}
inline constexpr uint64_t BlockOf(uint64_t position) { return position >> kOffsetBits; }
inline constexpr uint32_t OffsetOf(uint64_t position) { return uint32_t(position & kOffsetMask); }

inline constexpr bool IsChunkType(uint32_t type) { return type >= kFirstChunkType && type <= kLastChunkType; }

}  // namespace StoreFormat
