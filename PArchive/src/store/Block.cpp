/*
 * Keeps a run of chunks in one buffer, each a length word, a type word and data. The cursor
 * offset_ is where AddChunk appends and where the readers look by default, so writing and reading
 * one block must not be interleaved without resetting it. A zero length word ends the run, which
 * is why Clear and Decoded zero stale bytes.
 */
#include "store/Block.h"

#include "Object/Exception.h"
#include "store/StoreFormat.h"

#include <cstring>

using namespace StoreFormat;

namespace {

[[noreturn]] void RaiseBadChunkSize() { Core::Raise(47143223, "Bad chunk size"); }

}  // namespace

Block::Block() : buffer_(kBlockSize) {}

void Block::Clear() {
    // Only bytes before dirtyEnd_ can be nonzero, so a barely used block is cleared cheaply.
    std::memset(buffer_.get(), 0, dirtyEnd_);
    offset_ = 0;
    dirtyEnd_ = 0;
}

void Block::Decoded(uint32_t length) {
    // The decoder may have written anywhere up to length; beyond it, only the
    // bytes of the block held before can be nonzero.
    if (length < dirtyEnd_) std::memset(buffer_.get() + length, 0, dirtyEnd_ - length);
    dirtyEnd_ = length;
    offset_ = 0;
}

// The range test comes first so that the length word is read only inside the buffer.
bool Block::HasChunk() const { return MayStartChunk(offset_) && GetLE32(buffer_.get() + offset_) > 0; }

bool Block::First() {
    offset_ = 0;
    return HasChunk();
}

bool Block::Next() {
    const uint32_t length = GetChunkLength();
    if (length > kMaxChunkData) RaiseBadChunkSize();
    offset_ += kChunkHeaderSize + length;
    return HasChunk();
}

uint32_t Block::CheckedIndex(int64_t index) const {
    // Only -1 means the current chunk; other negative indexes raise.
    if (index == -1) index = offset_;
    if (!MayStartChunk(index)) Core::Raise(80159780, "GetChunk out of range");
    return uint32_t(index);
}

uint32_t Block::GetChunkLength(int64_t index) const { return GetLE32(buffer_.get() + CheckedIndex(index)); }

uint32_t Block::GetChunkType(int64_t index) const { return GetLE32(buffer_.get() + CheckedIndex(index) + 4); }

std::span<const uint8_t> Block::GetChunkData(int64_t index) const {
    const uint32_t at = CheckedIndex(index);
    const uint32_t length = GetLE32(buffer_.get() + at);
    // A valid start does not ensure valid data: at 4,128,768 a length of 65,536 already reaches
    // the buffer's end before the header is counted.
    if (length > kMaxChunkData || uint64_t(at) + kChunkHeaderSize + length > kBlockSize) RaiseBadChunkSize();
    return {buffer_.get() + at + kChunkHeaderSize, length};
}

void Block::SetPosition(int64_t index) { offset_ = CheckedIndex(index); }

void Block::ReplaceChunkData(int64_t index, std::span<const uint8_t> data) {
    // The length must stay the same because the next chunk is found by adding it to this one's
    // offset.
    if (GetChunkData(index).size() != data.size()) RaiseBadChunkSize();
    std::memcpy(buffer_.get() + CheckedIndex(index) + kChunkHeaderSize, data.data(), data.size());
}

uint32_t Block::AddChunk(uint32_t type, const void* data, uint32_t length) {
    if (length < 1 || length > kMaxChunkData) Core::Raise(45332300, "AddChunk size out of range");
    if (uint64_t(offset_) + length + kMaxChunkData > kBlockSize) Core::Raise(75706798, "AddChunk out of range");
    const uint32_t at = offset_;
    uint8_t* p = buffer_.get() + at;
    PutLE32(p, length);
    PutLE32(p + 4, type);
    std::memcpy(p + kChunkHeaderSize, data, length);
    offset_ = at + kChunkHeaderSize + length;
    // The cursor may have been moved back before older bytes, so dirtyEnd_ only grows here;
    // lowering it would make Clear miss them.
    if (offset_ > dirtyEnd_) dirtyEnd_ = offset_;
    return at;
}
