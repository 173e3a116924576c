// Decoding ahead: the block after the one walked is read here and decoded on
// a thread of its own while the walked block is consumed. A restore reads
// entries in the order they were written, so the next block it needs is
// mostly that one, and the time to decrypt and unpack it overlaps with the
// time to write out the files of the block before.
//
// Only a block that the walk would read without a question is decoded
// ahead: a header and tail of the usual lengths, the transform type in use,
// and no password or the password in use. Anything else, and any failure,
// is left to the ordinary read, which reports it as it always does.
#include "FileStore.h"

#include "store/BlockPassword.h"
#include "store/StoreFormat.h"

#include <system_error>

using namespace StoreFormat;

namespace {

// Header words, as byte offsets in the 32-byte record.
constexpr int kHeaderTransform = 16;
constexpr int kHeaderCheck = 20;
constexpr int kHeaderPayload = 28;
constexpr int kTailPayload = 16;

}  // namespace

void FileStore::StartDecodingAhead(int64_t start) {
    if (start < 0 || ahead_.start == start || !transform_ || cache_.Holds(start)) return;
    DropDecodedAhead();
    if (readEnd_ < 0 || start + int64_t(kHeaderSize + kTailSize) > readEnd_) return;

    if (!ahead_.payload) ahead_.payload.reset(new uint8_t[kBlockSize]);
    if (!ahead_.block) ahead_.block = std::make_unique<Block>();
    if (stream_->GetPosition() != start) stream_->Seek(start, 'b');
    uint8_t header[kHeaderSize];
    if (!ReadExactly(header, kHeaderSize) || GetLE32(header) != kHeaderSize || GetLE32(header + 8) != kHeaderMark1 ||
        GetLE32(header + 12) != kHeaderMark2)
        return;
    const uint32_t payload = GetLE32(header + kHeaderPayload);
    const uint32_t type = GetLE32(header + kHeaderTransform) == 0 ? 0u : 1u;
    const uint32_t check = GetLE32(header + kHeaderCheck);
    if (payload > kBlockSize || type != uint32_t(transform_->TypeId()) ||
        (check != 0 && check != PasswordCheckValue(transform_->Password())))
        return;
    uint8_t tail[kTailSize];
    if (!ReadExactly(ahead_.payload.get(), payload) || !ReadExactly(tail, kTailSize) || GetLE32(tail) != kTailSize ||
        GetLE32(tail + kTailPayload) != payload)
        return;

    if (type == 0)
        ahead_.transform = std::make_unique<DT_Identity>();
    else
        ahead_.transform = std::make_unique<DT_ECL>(5, check != 0 ? transform_->Password() : std::string());
    try {
        ahead_.decoded = std::async(std::launch::async, [this, payload] {
            return ahead_.transform->Decode(ahead_.block->DecodeTarget(), {ahead_.payload.get(), payload});
        });
    } catch (const std::system_error&) {
        return;  // no thread to be had: the block is read when it is needed
    }
    ahead_.start = start;
    ahead_.end = stream_->GetPosition();
}

BlockCache::Slot* FileStore::TakeDecodedAhead(int64_t start) {
    if (ahead_.start != start || !ahead_.decoded.valid()) return nullptr;
    int decoded = 0;
    try {
        decoded = ahead_.decoded.get();
    } catch (...) {
        decoded = -1;
    }
    ahead_.start = -1;
    if (decoded <= 0) {
        // The decoder may have left anything in the buffer.
        ahead_.block->Decoded(uint32_t(kBlockSize));
        ahead_.block->Clear();
        return nullptr;
    }
    ahead_.block->Decoded(uint32_t(decoded));
    BlockCache::Slot& slot = cache_.Take(walked_);
    slot.block.Swap(*ahead_.block);
    slot.start = start;
    slot.end = ahead_.end;
    return &slot;
}

void FileStore::DropDecodedAhead() {
    if (ahead_.decoded.valid()) {
        try {
            ahead_.decoded.get();
        } catch (...) {
            // Not needed after all: a failure is not this walk's.
        }
        ahead_.block->Decoded(uint32_t(kBlockSize));
        ahead_.block->Clear();
    }
    ahead_.start = -1;
}
