#include "FileStore.h"

#include "Object/Exception.h"
#include "Platform/System.h"
#include "store/BlockPassword.h"
#include "store/StoreFormat.h"
#include "store/StreamAdapters.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

using namespace StoreFormat;

namespace {

// The stamp's random part; each thread draws from its own generator.
uint32_t RandomBelowMillion() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<uint32_t>(0, 999999)(generator);
}

// Header words, as byte offsets in the 32-byte record.
constexpr int kHeaderTransform = 16;
constexpr int kHeaderCheck = 20;
constexpr int kHeaderStamp = 24;
constexpr int kHeaderPayload = 28;
constexpr int kTailPayload = 16;

// The most a block can take on the stream: a transform never writes more
// than the block's size.
constexpr uint64_t kMostOnStream = kHeaderSize + kBlockSize + kTailSize;

// Chunks that wait for the placing thread: enough to carry the reading on
// through a stretch of large files while the placing waits for the workers
// (each slot holds a whole data chunk, 16 MiB in all).
constexpr size_t kPlacingSlots = 256;

// What a queued item asks of the placing thread.
enum PlacedItem { kPlaceName, kPlaceData, kPlaceEnd };

}  // namespace

FileStore::FileStore(Core::MReference<Core::IByteStream> stream) {
    Core::Guarded(80062103, [&] {
        if (!stream.IsValid()) Core::Raise(58274313, "bad trg stream");
        Core::MReference<Core::IByteStreamSeek> seekable;
        if (dynamic_cast<Core::IByteStreamSeek*>(stream.GetObject()) != nullptr)
            seekable = Core::MReference<Core::IByteStreamSeek>(stream);
        else
            seekable = Core::MReference<Core::IByteStreamSeek>(new MByteStreamSeekBuffer(stream));
        stream_ = Core::MReference<Core::IByteStreamSeek>(new MWriteAllSeekStream(seekable));
        transfer_.reset(new uint8_t[kBlockSize]);
        entryName_ = Core::MString("0");
        blockPosition_ = uint64_t(std::max<int64_t>(0, stream_->GetPosition()));
    });
}

FileStore::~FileStore() = default;

void FileStore::CheckOpen() const {
    if (closed_) Core::Raise(92251273, "Store closed");
}

void FileStore::CheckWritable() const {
    CheckOpen();
    if (failure_) std::rethrow_exception(failure_);
}

uint64_t FileStore::WrittenUpperBound() const { return blockPosition_ + inFlight_.size() * kMostOnStream; }

uint64_t FileStore::NextChunkPosition() const {
    if (WrittenUpperBound() >= kBlockOffsetLimit) Core::Raise(69805799, "Archive position out of range");
    return MakePosition(FillingSequence(), filling_.GetUsed());
}

void FileStore::DrainPlacer() const {
    if (placer_) placer_->Drain();
}

uint64_t FileStore::GetSize() const {
    if (placer_) {
        // Nothing pending: the placing thread is idle until this thread
        // queues again, so the store's own counts are current.
        if (const uint64_t pending = placer_->PendingBytes(); pending > 0) return placedSize_.load() + pending;
    }
    return WrittenUpperBound() + filling_.GetUsed();
}

uint64_t FileStore::PositionOf(uint64_t reference) const {
    DrainPlacer();
    if (numbered_) {
        if (reference == 0 || reference > entryReferences_.size()) Core::Raise(20417735, "Position not written yet");
        reference = entryReferences_[reference - 1];
    }
    return WrittenPositionOf(reference);
}

uint64_t FileStore::WrittenPositionOf(uint64_t reference) const {
    const uint64_t sequence = BlockOf(reference);
    if (sequence < blockStarts_.size()) return MakePosition(blockStarts_[sequence], OffsetOf(reference));
    // The next block to be written starts where the stream stands.
    if (sequence == blockStarts_.size()) return MakePosition(blockPosition_, OffsetOf(reference));
    Core::Raise(20417735, "Position not written yet");
}

uint64_t FileStore::GetPosition() const {
    DrainPlacer();
    return MakePosition(blockPosition_, main_->GetUsed());
}

// --- Writing -----------------------------------------------------------

uint64_t FileStore::AddFile(std::string_view path) {
    return Core::Guarded(10865275, [&] {
        CheckOpen();
        if (!placer_) CheckWritable();
        // Every check comes before anything changes, so a refused entry
        // leaves the store ready for the next one.
        if (openEntries_ > 0) Core::Raise(56263914, "More than 1 file opened");
        if (!placer_ && entryLength_ != 0)
            Core::Raise(59288168, "AddFile called when file is already open");
        const size_t length = path.size() + 1;
        if (length > kMaxChunkData) Core::Raise(33707220, "AddFile len out of range");
        std::string name(path);
        name.push_back('\0');
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(name.data()), length);
        if (workers_ == 0) workers_ = ArchiveWorkerCount();
        if (workers_ > 1 && !placer_) StartPlacing();
        uint64_t reference = 0;
        if (placer_) {
            placer_->Queue(kPlaceName, bytes);
            reference = ++entriesQueued_;
        } else {
            reference = PlaceName(bytes);
        }
        openEntries_ = 1;
        return reference;
    });
}

void FileStore::StartPlacing() {
    numbered_ = true;
    placer_ = std::make_unique<ChunkPlacer>(
        [this](int kind, std::span<const uint8_t> bytes) {
            try {
                switch (kind) {
                    case kPlaceName: entryReferences_.push_back(PlaceName(bytes)); break;
                    case kPlaceData: PlaceData(bytes); break;
                    default: PlaceEnd(); break;
                }
            } catch (...) {
                // An entry lost a chunk: the store writes no more.
                if (!failure_) failure_ = std::current_exception();
                throw;
            }
            placedSize_.store(WrittenUpperBound() + filling_.GetUsed());
        },
        kPlacingSlots, kMaxChunkData, kChunkHeaderSize);
}

uint64_t FileStore::PlaceName(std::span<const uint8_t> name) {
    if (filling_.IsFull()) WriteBlock();
    NextChunkPosition();
    filling_.AddChunk(kChunkName, name.data(), uint32_t(name.size()));
    pending_ = true;
    return MakePosition(FillingSequence(), filling_.GetUsed());
}

int FileStore::AddData(const uint8_t* data, int64_t length) {
    return Core::Guarded(99198000, [&] {
        CheckOpen();
        if (length < 1) Core::Raise(53642280, "AddData len out of range");
        const uint32_t n = uint32_t(std::min<int64_t>(length, kMaxChunkData));
        const std::span<const uint8_t> bytes(data, n);
        if (placer_) {
            placer_->Queue(kPlaceData, bytes);
        } else {
            CheckWritable();
            PlaceData(bytes);
        }
        return int(n);
    });
}

void FileStore::PlaceData(std::span<const uint8_t> bytes) {
    const uint32_t n = uint32_t(bytes.size());
    if (!inFlight_.empty()) {
        // Blocks the workers finished go on the stream at once, so that
        // the blocks held back for them go to the workers soon.
        try {
            WriteEncodedInFlight();
        } catch (...) {
            StopWriting();
            throw;
        }
    }
    if (filling_.IsFull()) WriteBlock();
    const uint64_t here = NextChunkPosition();
    uint64_t earlier = 0;
    ChunkDigest digest{};
    if (sharing_) {
        digest = hasher_.Digest(bytes);
        earlier = duplicates_.Find(digest);
    }
    if (earlier != 0) {
        uint8_t reference[8];
        PutLE64(reference, earlier);
        references_.push_back(filling_.AddChunk(kChunkReference, reference, sizeof reference));
        referenceReach_ = std::max(referenceReach_, int64_t(BlockOf(earlier)));
    } else {
        filling_.AddChunk(kChunkData, bytes.data(), n);
        if (sharing_) duplicates_.Insert(digest, here);
    }
    pending_ = true;
    entryLength_ += n;
}

void FileStore::CloseFile() {
    Core::Guarded(45660123, [&] {
        CheckOpen();
        if (!placer_) CheckWritable();
        if (openEntries_ != 1) Core::Raise(82363665, "bad file count");
        if (placer_)
            placer_->Queue(kPlaceEnd, {});
        else
            PlaceEnd();
        openEntries_ = 0;
    });
}

void FileStore::PlaceEnd() {
    // The reserve that IsFull keeps always holds the end chunk.
    uint8_t length[8];
    PutLE64(length, entryLength_);
    filling_.AddChunk(kChunkEnd, length, sizeof length);
    pending_ = true;
    entryLength_ = 0;
}

void FileStore::WriteBlock() {
    if (!pending_) return;
    if (workers_ == 0) workers_ = ArchiveWorkerCount();
    if (workers_ > 1) {
        try {
            HandToWorkers();
        } catch (...) {
            StopWriting();
            throw;
        }
        return;
    }
    ResolveWrittenReferences(filling_, references_);
    referenceReach_ = -1;
    const int payload = transform_->Encode({transfer_.get(), kBlockSize}, filling_.Used());
    PutOnStream(*transform_, transfer_.get(), payload);
    pending_ = false;
    filling_.Clear();
}

void FileStore::HandToWorkers() {
    // A writer that gets further ahead than this waits for the oldest block.
    // Every block handed on holds up to two blocks of memory (its data and
    // its payload); a few beyond those the workers encode keep them busy
    // while blocks wait for their references' targets or for the stream,
    // and a few more would only cost memory.
    const size_t mostInFlight = size_t(workers_) + size_t(std::min(workers_, 4));
    while (inFlight_.size() >= mostInFlight) WriteOldestInFlight();
    if (!encoders_) encoders_ = std::make_unique<BlockEncoders>(workers_);
    if (idle_.empty()) {
        jobs_.push_back(std::make_unique<BlockEncoders::Job>());
        idle_.push_back(jobs_.back().get());
    }
    BlockEncoders::Job& job = *idle_.back();
    idle_.pop_back();
    job.block.Swap(filling_);
    job.transform = transform_;
    inFlight_.push_back({&job, std::move(references_), referenceReach_, false, false});
    references_.clear();
    referenceReach_ = -1;
    pending_ = false;
    SubmitResolvable();
    if (!inFlight_.back().submitted) PackAhead(inFlight_.back());
    WriteEncodedInFlight();
}

void FileStore::PackAhead(InFlight& held) {
    ResolveWrittenReferences(held.job->block, held.references);
    std::vector<PackHole>& holes = held.job->holes;
    holes.clear();
    for (const uint32_t at : held.references) holes.push_back({at + kChunkHeaderSize, 8});
    held.packingAhead = true;
    encoders_->Submit(*held.job, BlockEncoders::Job::Step::Ahead);
}

void FileStore::SubmitResolvable() {
    // A block's references are known once every block they point into is on
    // the stream or is the next to go there. The oldest block's always are,
    // so it is with the workers whenever WriteOldestInFlight waits for it.
    // A block that waited was packed ahead meanwhile: once that is done and
    // its targets are known, it is finished before anything else.
    for (InFlight& held : inFlight_) {
        if (held.submitted || held.reach > int64_t(blockStarts_.size())) continue;
        if (held.packingAhead && !BlockEncoders::IsDone(*held.job)) continue;
        ResolveWrittenReferences(held.job->block, held.references);
        held.reach = -1;
        held.submitted = true;
        encoders_->Submit(*held.job, held.packingAhead ? BlockEncoders::Job::Step::Finish
                                                       : BlockEncoders::Job::Step::Whole);
    }
}

void FileStore::WriteOldestInFlight() {
    const InFlight& oldest = inFlight_.front();
    BlockEncoders::Job& job = *oldest.job;
    while (!oldest.submitted) {
        if (oldest.packingAhead) encoders_->Wait(job);
        SubmitResolvable();
    }
    encoders_->Wait(job);
    if (job.failure) std::rethrow_exception(job.failure);
    PutOnStream(*job.transform, job.payload.get(), job.payloadLength);
    inFlight_.pop_front();
    job.transform.reset();
    idle_.push_back(&job);
    SubmitResolvable();
}

void FileStore::WriteEncodedInFlight() {
    SubmitResolvable();
    while (!inFlight_.empty() && inFlight_.front().submitted && BlockEncoders::IsDone(*inFlight_.front().job))
        WriteOldestInFlight();
}

void FileStore::WriteAllInFlight() {
    try {
        while (!inFlight_.empty()) WriteOldestInFlight();
    } catch (...) {
        StopWriting();
        throw;
    }
}

void FileStore::StopWriting() {
    failure_ = std::current_exception();
    encoders_.reset();
    for (InFlight& held : inFlight_) {
        held.job->block.Clear();
        held.job->transform.reset();
        idle_.push_back(held.job);
    }
    inFlight_.clear();
}

void FileStore::ResolveWrittenReferences(Block& block, std::vector<uint32_t>& references) {
    // Resolved once: a block written again after a failure keeps its targets.
    size_t left = 0;
    for (size_t i = 0; i < references.size(); ++i) {
        const uint32_t at = references[i];
        const uint64_t target = GetLE64(block.GetChunkData(at).data());
        if (BlockOf(target) > blockStarts_.size()) {
            references[left++] = at;
            continue;
        }
        uint8_t position[8];
        PutLE64(position, WrittenPositionOf(target));
        block.ReplaceChunkData(at, position);
    }
    references.resize(left);
}

void FileStore::PutOnStream(const DataTransform& transform, const uint8_t* payload, int length) {
    uint8_t header[kHeaderSize] = {};
    PutLE32(header, kHeaderSize);
    PutLE32(header + 8, kHeaderMark1);
    PutLE32(header + 12, kHeaderMark2);
    PutLE32(header + kHeaderTransform, uint32_t(transform.TypeId()));
    PutLE32(header + kHeaderCheck, PasswordCheckValue(transform.Password()));
    const uint32_t stamp = RandomBelowMillion() + Core::Platform::TickCount() + uint32_t(length);
    PutLE32(header + kHeaderStamp, stamp);
    PutLE32(header + kHeaderPayload, uint32_t(length));
    uint8_t tail[kTailSize] = {};
    PutLE32(tail, kTailSize);
    PutLE32(tail + 8, kTailMark1);
    PutLE32(tail + 12, kTailMark2);
    PutLE32(tail + kTailPayload, uint32_t(length));

    const uint64_t start = blockPosition_;
    const auto write = [&](const uint8_t* bytes, int64_t count) {
        if (stream_->Write(reinterpret_cast<const char*>(bytes), count) != count)
            Core::Raise(50261775, "write failed");
        blockPosition_ += uint64_t(count);
    };
    write(header, kHeaderSize);
    write(payload, length);
    write(tail, kTailSize);
    blockStarts_.push_back(start);
    if (storeId_ == 0) storeId_ = stamp;
}

void FileStore::Flush() {
    Core::Guarded(29988148, [&] {
        DrainPlacer();
        CheckWritable();
        WriteBlock();
        WriteAllInFlight();
    });
}

void FileStore::Close() {
    Core::Guarded(41386804, [&] {
        if (closed_) return;
        // A placing failure is kept in failure_ and raised below.
        try {
            DrainPlacer();
        } catch (...) {
        }
        if (!failure_) {
            if (openEntries_ > 0) Core::Raise(26799769, "close files open");
            try {
                WriteBlock();
                WriteAllInFlight();
            } catch (...) {
                // A failure that ended the writing still closes the store.
                if (!failure_) throw;
            }
        }
        placer_.reset();
        encoders_.reset();
        jobs_.clear();
        idle_.clear();
        DropDecodedAhead();
        ahead_ = Ahead{};
        closed_ = true;
        transfer_.reset();
        walked_ = nullptr;
        main_ = &filling_;
        cache_.Release();
        referenced_.Clear();
        filling_.Release();
        if (failure_) std::rethrow_exception(failure_);
    });
}

void FileStore::SetDuplicateSharing(bool on) {
    DrainPlacer();
    sharing_ = on;
}

void FileStore::SetTransform(std::unique_ptr<DataTransform> transform) {
    Core::Guarded(60787876, [&] {
        DrainPlacer();
        const bool newScope = !transform_ || transform_->TypeId() != transform->TypeId() ||
                              transform_->Password() != transform->Password();
        // Pending chunks may point at data of the old scope: they are written
        // under the transform they were added with.
        if (newScope && pending_) WriteBlock();
        transform_ = std::move(transform);
        duplicates_.EnterScope(transform_->TypeId(), transform_->Password());
    });
}

// --- Reading -----------------------------------------------------------

void FileStore::SetOwnFilePassword(const std::string& password) {
    ownFilePassword_ = password;
    ownFileCheck_ = PasswordCheckValue(password);
}

bool FileStore::ReadExactly(uint8_t* into, int64_t count) {
    return count == 0 || stream_->Read(reinterpret_cast<char*>(into), count) == count;
}

bool FileStore::Skip(int64_t count) {
    uint8_t scratch[512];
    while (count > 0) {
        const int64_t step = std::min<int64_t>(count, sizeof scratch);
        if (!ReadExactly(scratch, step)) return false;
        count -= step;
    }
    return true;
}

FileStore::Loaded FileStore::LoadBlock(int64_t start, bool asMain) {
    BlockCache::Slot* slot = cache_.Find(start);
    const auto known = slot == nullptr ? damaged_.find(start) : damaged_.end();
    if (slot == nullptr && known == damaged_.end()) slot = TakeDecodedAhead(start, asMain);
    if (slot == nullptr) {
        if (asMain) {
            // Until the read succeeds no block is walked, so that nothing of
            // the block walked before is taken for this one.
            walked_ = nullptr;
            main_ = &filling_;
            blockPosition_ = uint64_t(std::max<int64_t>(0, start));
        }
        if (known != damaged_.end()) throw known->second.failure;
        BlockCache::Slot& fresh = cache_.Take(walked_);
        if (stream_->GetPosition() != start) stream_->Seek(start, 'b');
        BlockRead result = BlockRead::End;
        try {
            result = ReadBlockAt(fresh.block, start);
        } catch (const Core::Exception& failure) {
            fresh.block.Clear();
            damaged_.emplace(start, Damage{failure, readBlockEnd_ >= 0 ? std::optional(readBlockEnd_) : std::nullopt});
            throw;
        } catch (...) {
            fresh.block.Clear();
            throw;
        }
        if (result != BlockRead::Ok) {
            fresh.block.Clear();
            return {result, nullptr};
        }
        fresh.start = start;
        fresh.end = stream_->GetPosition();
        slot = &fresh;
    }
    if (asMain) {
        walked_ = slot;
        main_ = &slot->block;
        blockPosition_ = uint64_t(start);
        StartDecodingAhead(slot->end);
    }
    return {BlockRead::Ok, slot};
}

FileStore::BlockRead FileStore::ReadBlockAt(Block& block, int64_t start) {
    const auto badHeader = [&] {
        Core::Raise(77383062, std::string("Bad block header at: ") + std::to_string(start));
    };

    readBlockEnd_ = -1;
    // The bytes after the last block, too few for one, are the trailer.
    if (readEnd_ >= 0 && start + int64_t(kHeaderSize + kTailSize) > readEnd_) return BlockRead::End;
    // Header: its length word, then at most the rest of the 32-byte record;
    // longer headers are read past.
    uint8_t header[kHeaderSize] = {};
    if (!ReadExactly(header, 4)) return BlockRead::End;
    const uint32_t headerLength = GetLE32(header);
    if (headerLength < kMinRecordLength || headerLength > kMaxRecordLength) badHeader();
    const uint32_t kept = std::min(headerLength, kHeaderSize) - 4;
    if (!ReadExactly(header + 4, kept) || !Skip(headerLength - 4 - kept)) return BlockRead::End;
    if (GetLE32(header + 8) != kHeaderMark1 || GetLE32(header + 12) != kHeaderMark2) badHeader();
    const uint32_t payload = GetLE32(header + kHeaderPayload);
    if (payload > kBlockSize) badHeader();

    const uint32_t transformType = GetLE32(header + kHeaderTransform);
    if (!transform_ || uint32_t(transform_->TypeId()) != (transformType == 0 ? 0u : 1u)) {
        if (transformType == 0)
            transform_ = std::make_unique<DT_Identity>();
        else
            transform_ = std::make_unique<DT_ECL>(5, std::string());
    }
    const uint32_t check = GetLE32(header + kHeaderCheck);
    // A block of the archive's own values file is read under the values
    // password, which leaves the archive's password in the transform.
    const bool ownFile = check != 0 && check == ownFileCheck_ && check != PasswordCheckValue(transform_->Password());
    // The archive's own values file is under the values password only, and
    // the archive's other blocks are all under one password: a check word
    // other than those is damage, never a question for another password.
    if (readingOwnFile_ && check != ownFileCheck_) badHeader();
    const bool underArchivePassword = check != ownFileCheck_;
    if (underArchivePassword && passedCheck_ && check != *passedCheck_) badHeader();
    if (check != 0 && !ownFile) {
        const std::optional<std::string> password = FindBlockPassword(check, transform_->Password());
        if (!password) {
            passwordRefused_ = true;
            stream_->Close();
            return BlockRead::Refused;
        }
        transform_->SetPassword(*password);
    }
    if (storeId_ == 0) storeId_ = GetLE32(header + kHeaderStamp);

    // Payload and tail; a stream that ends inside them was cut short.
    if (!ReadExactly(transfer_.get(), payload)) return BlockRead::End;
    uint8_t tail[kTailSize] = {};
    if (!ReadExactly(tail, 4)) return BlockRead::End;
    const uint32_t tailLength = GetLE32(tail);
    if (tailLength < kMinRecordLength || tailLength > kMaxRecordLength)
        Core::Raise(21911602, "Bad block tail");
    const uint32_t tailKept = std::min(tailLength, kTailSize) - 4;
    if (!ReadExactly(tail + 4, tailKept) || !Skip(tailLength - 4 - tailKept)) return BlockRead::End;
    if (GetLE32(tail + kTailPayload) != payload)
        Core::Raise(59560414, "Block header - tail mismatch");
    readBlockEnd_ = stream_->GetPosition();

    const std::string archivePassword = ownFile ? transform_->Password() : std::string();
    if (ownFile) transform_->SetPassword(ownFilePassword_);
    try {
        const int decoded = transform_->Decode(block.DecodeTarget(), {transfer_.get(), payload});
        if (ownFile) transform_->SetPassword(archivePassword);
        if (underArchivePassword && decoded > 0) passedCheck_ = check;
        block.Decoded(uint32_t(decoded));
        return decoded > 0 ? BlockRead::Ok : BlockRead::End;
    } catch (...) {
        if (ownFile) transform_->SetPassword(archivePassword);
        // The decoder may have left anything in the buffer.
        block.Decoded(uint32_t(kBlockSize));
        block.Clear();
        throw;
    }
}

void FileStore::RaiseReadBlockFailed() const {
    // A password check that gave up found no damage: the archive cannot be
    // read without its password, whichever entry was asked for.
    if (passwordRefused_) Core::Raise(83948794, "Archive password missing or incorrect");
    Core::Raise(83948794, std::string("Read block failed in ") + entryName_.c_str());
}

bool FileStore::ReadNextMainBlock(bool passDamage, int64_t start) {
    if (walked_ != nullptr) start = walked_->end;
    if (start < 0) start = stream_->GetPosition();
    for (;;) {
        try {
            switch (LoadBlock(start, true).result) {
                case BlockRead::Ok: main_->First(); return true;
                case BlockRead::End: return false;
                case BlockRead::Refused: break;
            }
        } catch (const Core::Exception& failure) {
            if (!passDamage || !damaged_.contains(start)) throw;
            Core::LogError(20740163, failure.Message());
            start = BlockAfterDamage(start);
            if (start < 0) return false;
            continue;
        }
        RaiseReadBlockFailed();
    }
}

int64_t FileStore::BlockAfterDamage(int64_t start) {
    Damage& damage = damaged_.at(start);
    if (!damage.next) damage.next = FindBlockHeader(start + 1);
    return *damage.next;
}

int64_t FileStore::FindBlockHeader(int64_t from) {
    // The two marks follow the length word and the reserved word; a header
    // holds at least them.
    constexpr size_t kMarksAt = 8;
    constexpr size_t kMarksEnd = kMarksAt + 8;
    constexpr size_t kWindow = 65536;
    uint8_t marks[8];
    PutLE32(marks, kHeaderMark1);
    PutLE32(marks + 4, kHeaderMark2);
    std::vector<uint8_t> window(kWindow + kMarksEnd);
    stream_->Seek(from, 'b');
    int64_t at = from;  // the stream offset of window[0]
    size_t held = 0;
    for (;;) {
        const int64_t n = stream_->Read(reinterpret_cast<char*>(window.data() + held), int64_t(kWindow));
        if (n <= 0) return -1;
        held += size_t(n);
        for (size_t i = 0; i + kMarksEnd <= held; ++i) {
            if (std::memcmp(window.data() + i + kMarksAt, marks, sizeof marks) != 0) continue;
            const uint32_t length = GetLE32(window.data() + i);
            if (length < kMarksEnd || length > kMaxRecordLength) continue;
            const int64_t header = at + int64_t(i);
            if (readEnd_ >= 0 && header + int64_t(kHeaderSize + kTailSize) > readEnd_) return -1;
            return header;
        }
        // The bytes that may begin a header not yet seen whole.
        const size_t keep = std::min(held, kMarksEnd - 1);
        std::memmove(window.data(), window.data() + held - keep, keep);
        at += int64_t(held - keep);
        held = keep;
    }
}

void FileStore::SeekTo(uint64_t position, const Core::MString& entryName) {
    Core::Guarded(11553940, [&] {
        CheckOpen();
        entryName_ = entryName;
        consumed_ = false;
        delivered_ = 0;
        if (LoadBlock(int64_t(BlockOf(position)), true).result != BlockRead::Ok) RaiseReadBlockFailed();
        main_->SetPosition(OffsetOf(position));
    });
}

std::span<const uint8_t> FileStore::ResolveReference(std::span<const uint8_t> reference) {
    if (reference.size() != 8) Core::Raise(12675627, "PTR invalid data");
    const uint64_t target = GetLE64(reference.data());
    if (const std::span<const uint8_t> kept = referenced_.Find(target); !kept.empty()) return kept;
    // It may be in a block decoded for the references ahead meanwhile.
    GoOnDecodingAhead();
    if (const std::span<const uint8_t> kept = referenced_.Find(target); !kept.empty()) return kept;
    const Loaded loaded = LoadBlock(int64_t(BlockOf(target)), false);
    if (loaded.result != BlockRead::Ok) RaiseReadBlockFailed();
    const Block* holder = &loaded.slot->block;
    const uint32_t at = OffsetOf(target);
    if (at + uint64_t(kMaxChunkData) > kBlockSize || holder->GetChunkType(at) != kChunkData)
        Core::Raise(12675627, "PTR invalid data");
    return referenced_.Keep(target, holder->GetChunkData(at));
}

int FileStore::ReadData(uint8_t* buffer, int length) {
    return Core::Guarded(93836454, [&] {
        CheckOpen();
        for (;;) {
            while (!main_->HasChunk() || !IsChunkType(main_->GetChunkType())) {
                if (!ReadNextMainBlock(false)) RaiseReadBlockFailed();
            }
            std::span<const uint8_t> bytes;
            switch (main_->GetChunkType()) {
                case kChunkName: {
                    const std::span<const uint8_t> name = main_->GetChunkData();
                    const auto text = std::string_view(reinterpret_cast<const char*>(name.data()), name.size());
                    Core::Raise(38094477, std::string("Cannot read name data of file: ") +
                                                            std::string(text.substr(0, text.find('\0'))));
                }
                case kChunkEnd: {
                    // An entry that delivered other than the bytes it
                    // received lost chunks on the way (a damaged block whose
                    // chunks ended early, or a walk that ran into another
                    // entry's): never handed on as if whole.
                    const std::span<const uint8_t> received = main_->GetChunkData();
                    if (received.size() != 8 || GetLE64(received.data()) != delivered_)
                        Core::Raise(30718251, std::string("Entry damaged: ") + entryName_.c_str());
                    return 0;
                }
                case kChunkReference: bytes = ResolveReference(main_->GetChunkData()); break;
                case kChunkData: bytes = main_->GetChunkData(); break;
                default:
                    // A chunk type this writer never uses: passed over.
                    main_->Next();
                    continue;
            }
            if (int64_t(bytes.size()) > length) Core::Raise(73693883, "bad read size");
            std::copy(bytes.begin(), bytes.end(), buffer);
            delivered_ += bytes.size();
            main_->Next();
            consumed_ = false;
            return int(bytes.size());
        }
    });
}

bool FileStore::FindChunk(uint32_t type, bool stopAtName) {
    for (;;) {
        if (main_->HasChunk()) {
            const uint32_t current = main_->GetChunkType();
            if (IsChunkType(current)) {
                if (current == type && !consumed_) return true;
                if (stopAtName && current == kChunkName) return false;
                main_->Next();
                consumed_ = false;
                continue;
            }
        }
        if (!ReadNextMainBlock(true)) return false;
        consumed_ = false;
    }
}

bool FileStore::FirstEntry() {
    return Core::Guarded(27509925, [&] {
        CheckOpen();
        consumed_ = false;
        walked_ = nullptr;
        main_ = &filling_;
        if (!ReadNextMainBlock(true, 0)) return false;
        return NextEntry();
    });
}

bool FileStore::NextEntry() {
    return Core::Guarded(32972315, [&] {
        CheckOpen();
        if (!FindChunk(kChunkName, false)) return false;
        const std::span<const uint8_t> name = main_->GetChunkData();
        const auto text = std::string_view(reinterpret_cast<const char*>(name.data()), name.size());
        entryName_ = Core::MString(text.substr(0, text.find('\0')));
        delivered_ = 0;
        // The chunk after the name is current and not yet reported, so that
        // an end chunk right after the name belongs to this entry.
        main_->Next();
        consumed_ = false;
        return true;
    });
}

std::optional<uint64_t> FileStore::ReadEntryLength() {
    return Core::Guarded(31101932, [&]() -> std::optional<uint64_t> {
        CheckOpen();
        if (!FindChunk(kChunkEnd, true)) return std::nullopt;
        const std::span<const uint8_t> length = main_->GetChunkData();
        consumed_ = true;
        if (length.size() != 8) return std::nullopt;
        return GetLE64(length.data());
    });
}

void FileStore::ExpectCheckOfFirstBlocks() {
    Core::Guarded(44170236, [&] {
        CheckOpen();
        const int64_t resume = stream_->GetPosition();
        // The check word of the header at start, when its marks are whole;
        // where the block after it starts.
        const auto header = [&](int64_t start, int64_t& next) -> std::optional<uint32_t> {
            uint8_t bytes[kHeaderSize] = {};
            stream_->Seek(start, 'b');
            if (!ReadExactly(bytes, kHeaderSize) || GetLE32(bytes) != kHeaderSize ||
                GetLE32(bytes + 8) != kHeaderMark1 || GetLE32(bytes + 12) != kHeaderMark2)
                return std::nullopt;
            next = start + int64_t(kHeaderSize + GetLE32(bytes + kHeaderPayload) + kTailSize);
            return GetLE32(bytes + kHeaderCheck);
        };
        int64_t second = -1;
        int64_t third = -1;
        const std::optional<uint32_t> first = header(0, second);
        const std::optional<uint32_t> next = first ? header(second, third) : std::nullopt;
        if (first && next && *first == *next && *first != ownFileCheck_) passedCheck_ = *first;
        stream_->Seek(resume, 'b');
    });
}

uint32_t FileStore::GetStoreId() {
    return Core::Guarded(13475281, [&] {
        DrainPlacer();
        if (storeId_ != 0 || closed_) return storeId_;
        // The reads must not move the stream under a block being read.
        const int64_t resume = stream_->GetPosition();
        stream_->Seek(0, 'b');
        uint8_t header[kHeaderSize] = {};
        if (ReadExactly(header, 4)) {
            const uint32_t headerLength = GetLE32(header);
            if (headerLength >= kHeaderStamp + 4 && headerLength <= kMaxRecordLength &&
                ReadExactly(header + 4, kHeaderStamp))
                storeId_ = GetLE32(header + kHeaderStamp);
        }
        stream_->Seek(resume, 'b');
        return storeId_;
    });
}
