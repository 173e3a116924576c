// One decoded block of the store: a 4 MiB buffer of chunks and a cursor.
//
// While writing, the offset is the number of bytes used; while reading, the
// offset of the current chunk. The bytes after the last chunk are always
// zero, so the chunk run needs no stored terminator: the buffer is cleared
// before chunks are added and before a payload is decoded into it.
//
// The reader never trusts a length word: a chunk whose data would pass the
// end of the buffer raises "Bad chunk size", and no chunk starts where a
// writer could not have put one (within 65,536 bytes of the end).
#pragma once

#include "store/PageBuffer.h"
#include "store/StoreFormat.h"

#include <cstdint>
#include <span>
#include <utility>

class Block {
public:
    // Maps the buffer, zero-filled (as fresh pages: memory is taken only
    // where chunks come).
    Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Offset 0 and every byte zero.
    void Clear();
    // The whole buffer for a decoder to fill; afterwards Decoded(n) keeps the
    // first n bytes and makes the rest zero again.
    std::span<uint8_t> DecodeTarget() { return {buffer_.get(), StoreFormat::kBlockSize}; }
    void Decoded(uint32_t length);

    // Offset 0; true when a chunk starts there.
    bool First();
    // Moves past the current chunk; true when a chunk follows. Raises "Bad
    // chunk size" for a length word above 65,536 or data past the buffer.
    bool Next();
    // Whether a chunk starts at the offset: a nonzero length word in the
    // part of the buffer where chunks may start.
    bool HasChunk() const;

    // The current chunk's length word, type word and data (index -1), or
    // those of the chunk at index. Raises "GetChunk out of range" for an
    // index where no chunk may start, "Bad chunk size" for data past the end.
    uint32_t GetChunkLength(int64_t index = -1) const;
    uint32_t GetChunkType(int64_t index = -1) const;
    std::span<const uint8_t> GetChunkData(int64_t index = -1) const;
    // Makes the chunk at index current, with the checks of GetChunkLength.
    void SetPosition(int64_t index);
    // Overwrites the data of the chunk at index with as many bytes of data,
    // with the checks of GetChunkData.
    void ReplaceChunkData(int64_t index, std::span<const uint8_t> data);

    // Appends a chunk and answers its offset. Raises "AddChunk size out of
    // range" for a length outside 1 to 65,536 and "AddChunk out of range"
    // when the chunk would end within 65,536 bytes of the buffer's end.
    uint32_t AddChunk(uint32_t type, const void* data, uint32_t length);
    // More than 3,997,696 bytes used.
    bool IsFull() const { return offset_ + StoreFormat::kFullReserve > StoreFormat::kBlockSize; }
    // The offset: the bytes used while writing, the current chunk while reading.
    uint32_t GetUsed() const { return offset_; }
    std::span<const uint8_t> Used() const { return {buffer_.get(), offset_}; }

    // Frees the buffer; the block is not used afterwards.
    void Release() { buffer_ = PageBuffer(); }
    // Exchanges buffers and cursors with other.
    void Swap(Block& other) noexcept {
        buffer_.Swap(other.buffer_);
        std::swap(offset_, other.offset_);
        std::swap(dirtyEnd_, other.dirtyEnd_);
    }

private:
    // Where a chunk may start: the index checks of the readers.
    static bool MayStartChunk(int64_t index) {
        return index >= 0 && uint64_t(index) + StoreFormat::kMaxChunkData <= StoreFormat::kBlockSize;
    }
    uint32_t CheckedIndex(int64_t index) const;

    PageBuffer buffer_;
    uint32_t offset_ = 0;
    // Bytes from here on are known to be zero; Clear resets only those before.
    uint32_t dirtyEnd_ = 0;
};
