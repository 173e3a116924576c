// Decoding ahead: the blocks after the one walked are read here and decoded
// on workers while the walked block is consumed. A restore reads entries in
// the order they were written, so the next blocks it needs are mostly those,
// and the time to decrypt and unpack them overlaps with the time to write out
// the files of the blocks before, and with each other.
//
// The blocks that the reference chunks of a block decoded ahead point into
// are decoded on the workers as well, before the walk meets those
// references, unless the chunks they need are kept already or their block is
// in the cache. A few such blocks are decoded at a time; once one is done,
// the chunks the references point at are kept (ReferencedChunks) and its
// job serves the next block asked for, so that the walk seldom decodes a
// block itself and the memory held stays that of a few jobs. One the walk
// needs before that is taken whole, as a block decoded ahead.
//
// Only a block that the walk would read without a question is decoded
// ahead: a header and tail of the usual lengths, the transform type in use,
// and no password or the password in use. Anything else, and any failure,
// is left to the ordinary read, which reports it as it always does; the
// blocks after such a block are not read ahead either, nor a block found
// damaged before.
//
// The blocks ahead grow from one as long as the walk finds the next block
// still being decoded, up to one per worker and at most kMostAhead: a store
// that reads a few blocks only, or a walk that keeps up with one worker,
// holds no more memory than it needs.
#include "FileStore.h"

#include "store/BlockPassword.h"
#include "store/StoreFormat.h"

#include <algorithm>
#include <system_error>

using namespace StoreFormat;

namespace {

// Header words, as byte offsets in the 32-byte record.
constexpr int kHeaderTransform = 16;
constexpr int kHeaderCheck = 20;
constexpr int kHeaderPayload = 28;
constexpr int kTailPayload = 16;

// Each block ahead holds a decoded block, its payload and its transform's
// buffer: about 10 MiB at most. A restore's walk hands out a block in about
// the time a worker decodes one, so a few ahead keep it from waiting; more
// only cost memory.
constexpr size_t kMostAhead = 3;
// The blocks decoded at a time for the references met ahead. A store of
// many duplicates has their first copies spread over many earlier blocks,
// so one block ahead asks for several; the walk reads any block it needs
// that is not among them itself.
constexpr size_t kMostBehind = 3;

}  // namespace

void FileStore::StartDecodingAhead(int64_t start) {
    if (start < 0 || !transform_ || cache_.Holds(start)) return;
    // Ahead from elsewhere: the walk went another way.
    if (!ahead_.queued.empty() && ahead_.queued.front()->start != start) DropDecodedAhead();
    if (readEnd_ < 0) return;
    if (!ahead_.decoders) {
        ahead_.most = std::clamp<size_t>(size_t(ArchiveWorkerCount()), 1, kMostAhead);
        try {
            ahead_.decoders = std::make_unique<BlockDecoders>(int(ahead_.most + kMostBehind));
        } catch (const std::system_error&) {
            return;  // no thread to be had: the blocks are read when they are needed
        }
    }
    int64_t next = ahead_.queued.empty() ? start : ahead_.queued.back()->end;
    while (ahead_.queued.size() < ahead_.wanted) {
        BlockDecoders::Job* job = HandAhead(next);
        if (job == nullptr) break;
        ahead_.queued.push_back(job);
        next = job->end;
    }
    GoOnDecodingAhead();
}

BlockDecoders::Job* FileStore::HandAhead(int64_t start) {
    if (start < 0 || start + int64_t(kHeaderSize + kTailSize) > readEnd_ || cache_.Holds(start) ||
        damaged_.contains(start))
        return nullptr;
    if (stream_->GetPosition() != start) stream_->Seek(start, 'b');
    uint8_t header[kHeaderSize];
    if (!ReadExactly(header, kHeaderSize) || GetLE32(header) != kHeaderSize || GetLE32(header + 8) != kHeaderMark1 ||
        GetLE32(header + 12) != kHeaderMark2)
        return nullptr;
    const uint32_t payload = GetLE32(header + kHeaderPayload);
    const uint32_t type = GetLE32(header + kHeaderTransform) == 0 ? 0u : 1u;
    const uint32_t check = GetLE32(header + kHeaderCheck);
    if (payload > kBlockSize || type != uint32_t(transform_->TypeId()) ||
        (check != 0 && check != PasswordCheckValue(transform_->Password())))
        return nullptr;
    if (ahead_.spare.empty()) {
        ahead_.jobs.push_back(std::make_unique<BlockDecoders::Job>());
        ahead_.spare.push_back(ahead_.jobs.back().get());
    }
    BlockDecoders::Job& job = *ahead_.spare.back();
    uint8_t tail[kTailSize];
    if (!ReadExactly(job.payload.get(), payload) || !ReadExactly(tail, kTailSize) || GetLE32(tail) != kTailSize ||
        GetLE32(tail + kTailPayload) != payload)
        return nullptr;

    // The job keeps its transform while type and password stay, and with it
    // the transform's buffers.
    const std::string password = check != 0 ? transform_->Password() : std::string();
    if (!job.transform || uint32_t(job.transform->TypeId()) != type || job.transform->Password() != password) {
        if (type == 0)
            job.transform = std::make_unique<DT_Identity>();
        else
            job.transform = std::make_unique<DT_ECL>(5, password);
    }
    job.start = start;
    job.end = stream_->GetPosition();
    job.payloadLength = payload;
    job.neededBy = -1;
    ahead_.spare.pop_back();
    ahead_.decoders->Submit(job);
    return &job;
}

void FileStore::DecodeReferencedAhead(BlockDecoders::Job& job) {
    if (!job.decoded) {
        job.scanned = true;
        return;
    }
    const Block& block = job.block;
    // The chunk run as the walk will meet it, with the walk's bounds; a
    // damaged run simply ends the search. Where the blocks behind are all
    // taken, the search goes on from there next time.
    for (uint64_t at = job.scannedTo; at + kMaxChunkData <= kBlockSize;) {
        job.scannedTo = uint32_t(at);
        const uint32_t length = block.GetChunkLength(int64_t(at));
        const uint32_t type = block.GetChunkType(int64_t(at));
        if (length == 0 || length > kMaxChunkData || !IsChunkType(type)) break;
        if (type == kChunkReference && length == 8) {
            const uint64_t target = GetLE64(block.GetChunkData(int64_t(at)).data());
            const int64_t holder = int64_t(BlockOf(target));
            const auto asked = [&](const BlockDecoders::Job* other) { return other->start == holder; };
            if (holder != job.start && referenced_.Find(target).empty() && !cache_.Holds(holder) &&
                std::none_of(ahead_.queued.begin(), ahead_.queued.end(), asked)) {
                BlockDecoders::Job* behind = nullptr;
                if (const auto found = std::find_if(ahead_.behind.begin(), ahead_.behind.end(), asked);
                    found != ahead_.behind.end()) {
                    behind = *found;
                } else {
                    if (ahead_.behind.size() >= kMostBehind) KeepDecodedBehind();
                    if (ahead_.behind.size() >= kMostBehind) return;
                    behind = HandAhead(holder);
                    // Left to the walk to read.
                    if (behind != nullptr) ahead_.behind.push_back(behind);
                }
                if (behind != nullptr) {
                    behind->neededBy = job.start;
                    behind->targets.push_back(target);
                }
            }
        }
        at += kChunkHeaderSize + length;
    }
    job.scanned = true;
}

void FileStore::KeepDecodedBehind() {
    for (size_t i = ahead_.behind.size(); i-- > 0;) {
        BlockDecoders::Job* done = ahead_.behind[i];
        if (!BlockDecoders::IsDone(*done)) continue;
        ahead_.behind.erase(ahead_.behind.begin() + ptrdiff_t(i));
        ahead_.decoders->Wait(*done);
        // A block that failed keeps nothing: the walk reads it and reports
        // the failure, as it would have without decoding ahead. So does a
        // target that is no data chunk.
        if (done->decoded)
            for (const uint64_t target : done->targets) {
                const uint32_t at = OffsetOf(target);
                if (at + uint64_t(kMaxChunkData) <= kBlockSize && done->block.GetChunkType(at) == kChunkData)
                    referenced_.Keep(target, done->block.GetChunkData(at));
            }
        ahead_.spare.push_back(done);
    }
}

void FileStore::GoOnDecodingAhead() {
    if (!ahead_.decoders) return;
    KeepDecodedBehind();
    for (BlockDecoders::Job* job : ahead_.queued)
        if (!job->scanned && BlockDecoders::IsDone(*job)) DecodeReferencedAhead(*job);
}

BlockCache::Slot* FileStore::TakeDecodedAhead(int64_t start, bool asMain) {
    const auto here = [&](const BlockDecoders::Job* job) { return job->start == start; };
    BlockDecoders::Job* taken = nullptr;
    if (const auto found = std::find_if(ahead_.behind.begin(), ahead_.behind.end(), here);
        found != ahead_.behind.end()) {
        taken = *found;
        ahead_.behind.erase(found);
        ahead_.decoders->Wait(*taken);
    } else if (asMain && std::any_of(ahead_.queued.begin(), ahead_.queued.end(), here)) {
        // The blocks before it were passed over.
        while (!here(ahead_.queued.front())) WithdrawAhead(ahead_.queued.front());
        taken = ahead_.queued.front();
        ahead_.queued.pop_front();
        if (!ahead_.decoders->IsDone(*taken) && ahead_.wanted < ahead_.most) ++ahead_.wanted;
        ahead_.decoders->Wait(*taken);
        if (!taken->scanned) DecodeReferencedAhead(*taken);
        // The blocks decoded for the references of blocks walked already are
        // not needed any more.
        for (size_t i = ahead_.behind.size(); i-- > 0;)
            if (ahead_.behind[i]->neededBy < start) {
                BlockDecoders::Job* stale = ahead_.behind[i];
                ahead_.behind.erase(ahead_.behind.begin() + ptrdiff_t(i));
                ahead_.decoders->Withdraw(*stale);
                ahead_.spare.push_back(stale);
            }
    }
    if (taken == nullptr) return nullptr;
    ahead_.spare.push_back(taken);
    if (!taken->decoded) return nullptr;
    BlockCache::Slot& slot = cache_.Take(walked_);
    // The job decodes its next block over the one the slot held, which
    // Decoded then clears past the new chunks.
    slot.block.Swap(taken->block);
    slot.start = taken->start;
    slot.end = taken->end;
    return &slot;
}

void FileStore::WithdrawAhead(BlockDecoders::Job* job) {
    ahead_.decoders->Withdraw(*job);
    std::erase(ahead_.queued, job);
    ahead_.spare.push_back(job);
}

void FileStore::DropDecodedAhead() {
    while (!ahead_.queued.empty()) WithdrawAhead(ahead_.queued.front());
    for (BlockDecoders::Job* job : ahead_.behind) {
        ahead_.decoders->Withdraw(*job);
        ahead_.spare.push_back(job);
    }
    ahead_.behind.clear();
}
