// The block store: the archive stream as a store of entries.
//
// Each entry (a file inside the archive, and the archive's own index and
// values files) is a name chunk, its data and reference chunks and an end
// chunk. Chunks gather in a 4 MiB block; a full block goes through the
// store's transform and onto the stream as header, payload and tail (layout
// in store/StoreFormat.h). Reading runs the other way, with the password
// check of each block and its prompts.
//
// Equal data chunks written under one transform and password are stored once:
// later copies become reference chunks that point at the first copy.
//
// Full blocks are encoded on the workers of store/BlockEncoders.h and put on
// the stream by the writing thread in block order, so the stream holds the
// same chunks in the same blocks whatever the number of workers, but not
// always the same bytes: a block whose references point at blocks still with
// the workers is packed ahead in pieces around those references, and comes
// out larger than one packed whole (a few tenths of a per cent of an archive
// of many copies with eight workers). Every block after it then lies further
// on, and with them the stream positions that reference chunks and the
// archive's own index and values files hold. Decoded, with each position
// read as a block number and an offset in it, the blocks are the same.
// A block's place in the stream, and with it every position inside it, is
// known only once the blocks before it are written: AddFile therefore
// answers a reference that PositionOf turns into the entry's position, and a
// reference chunk gets the position of its target just before its block is
// encoded. A block whose references point into blocks not yet written waits
// for them in its place, while the blocks after it go to the workers;
// meanwhile a worker packs the rest of it, so that once the targets are known
// only a short finish is left.
// With several workers, even the chunks of the entries are placed on a thread
// of the store's own (store/ChunkPlacer.h): AddFile, AddData and CloseFile
// queue a copy of their bytes and answer at once, so that the caller reads on
// while the chunks are hashed and the blocks handed on.
//
//     FileStore store(stream);                  // writing
//     const uint64_t entry = store.AddFile("docs/a.txt");
//     store.AddData(bytes, n);                  // as often as needed
//     store.CloseFile();
//     store.Close();
//     const uint64_t position = store.PositionOf(entry);
//
//     store.SeekTo(position, "docs/a.txt");     // reading
//     while (int n = store.ReadData(buffer, 65536)) ...
//
// A store either writes or reads. One thread uses it at a time; anything but
// AddFile, AddData, CloseFile and GetSize first waits until the queued chunks
// are placed. Every public operation raises the error convention's text with its
// own function code. A failure of the stream or of a block's transform while
// writing with several workers ends the writing: nothing after the failed
// block is written, and every later write call raises the same failure (with
// several workers it may reach the caller some calls after the chunk whose
// block failed; Flush and Close always raise it).
#pragma once

#include "DataTransform.h"
#include "IO/IByteStream.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"
#include "store/Block.h"
#include "store/BlockCache.h"
#include "store/BlockDecoders.h"
#include "store/BlockEncoders.h"
#include "store/ChunkPlacer.h"
#include "store/Digests.h"
#include "store/DuplicateTable.h"
#include "store/ReferencedChunks.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FileStore : public Core::IObject {
public:
    // Builds the store over stream: a seekable stream as it is, any other
    // behind an MByteStreamSeekBuffer, and either behind an
    // MWriteAllSeekStream. Blocks are written from the stream's current
    // position on. Raises "bad trg stream" for a null stream.
    explicit FileStore(Core::MReference<Core::IByteStream> stream);
    ~FileStore() override;

    // --- Writing ---------------------------------------------------------
    // Opens a new entry and answers its reference (PositionOf turns it into
    // the position just after its name chunk; with several workers it is the
    // entry's number, 1 for the first). Raises "More than 1 file opened" while an entry is open,
    // "AddFile len out of range" for a path of 65,536 bytes or more, and
    // "Archive position out of range" once positions no longer fit; a refused
    // entry leaves the store as it was.
    uint64_t AddFile(std::string_view path);
    // Adds up to 65,536 bytes to the open entry as one data chunk, or as a
    // reference to an equal chunk written before; answers the bytes taken.
    // Raises "AddData len out of range" for fewer than 1 byte.
    int AddData(const uint8_t* data, int64_t length);
    // Ends the open entry with its end chunk. Raises "bad file count" when
    // no entry is open.
    void CloseFile();
    // Writes the current block when it holds chunks not yet written, and
    // waits until every block handed to the workers is on the stream.
    void Flush();
    // Ends writing: raises "close files open" while an entry is open, writes
    // what is pending, stops the workers and frees the buffers. Nothing is
    // read or written after.
    void Close();
    // The position of the entry that AddFile answered reference for, once
    // the entry's block is on the stream (after Flush or Close it always
    // is). Raises "Position not written yet" before.
    uint64_t PositionOf(uint64_t reference) const;

    // --- Reading ---------------------------------------------------------
    // Makes the chunk at position current, reading its block when needed;
    // entryName names the entry in later messages. Raises "Read block failed
    // in <name>" when the block cannot be read, "Archive password missing or
    // wrong" when its password check gave up, and the block's own failure
    // when it is damaged (a block found damaged once raises that failure
    // again at once, without being read or decoded again).
    void SeekTo(uint64_t position, const Core::MString& entryName);
    // Delivers the current chunk's bytes of the entry being read (buffer
    // holds at least the chunk: 65,536 bytes always do) and moves on; 0 at
    // the entry's end chunk, and again on every later call. Raises "Entry
    // damaged: <name>" at the end chunk when the bytes delivered since the
    // entry was sought differ from the count the end chunk records.
    int ReadData(uint8_t* buffer, int length);

    // The walk over the entry names of the whole archive: FirstEntry from
    // the start of the stream, NextEntry from the current chunk. After a
    // found name the chunk after it is current, so GetPosition is the
    // entry's position and ReadEntryLength finds its own end chunk. Both are
    // false once the stream's blocks end (a block cut short counts as the
    // end). A damaged block is logged and passed over: the walk goes on at
    // the block after it (found by its header's marks when the damaged
    // block's own length cannot be trusted), so that one bad block loses
    // only the entries whose names it held.
    bool FirstEntry();
    bool NextEntry();
    // The name of the last entry found or sought; "0" before any.
    const Core::MString& GetEntryName() const { return entryName_; }
    // The content length from the current entry's end chunk; none when the
    // entry has no end chunk before the next entry or the end of the blocks.
    std::optional<uint64_t> ReadEntryLength();

    // --- State -----------------------------------------------------------
    // (block position << 24) | offset in the current block.
    uint64_t GetPosition() const;
    // Bytes written so far plus the chunk bytes waiting in the current block,
    // and for each block with the workers the most it can take on the stream
    // (an upper bound, so that a caller watching the size for free space is
    // never surprised by the blocks still being encoded).
    // Chunks queued and not yet placed count as their bytes and a chunk
    // header each.
    uint64_t GetSize() const;
    // The first block's stamp: known after the first block was written or
    // read, else read from the stream's start; 0 when it holds no header.
    uint32_t GetStoreId();

    // Installs the transform for the following blocks. A new type or
    // password first writes out what is pending under the old one and starts
    // a new scope of equal-data sharing.
    void SetTransform(std::unique_ptr<DataTransform> transform);
    void SetDuplicateSharing(bool on);
    // The password of the archive's own values file, which the process
    // knows: a block under it is read with it, whatever the transform's
    // password, and the transform keeps its own (so a scan passes the values
    // file without asking anyone).
    void SetOwnFilePassword(const std::string& password);
    // Every block of an archive but its values file is under the archive's
    // one password: when the headers of the first two blocks agree on their
    // check word, a block read later under another is taken as damaged (its
    // check word), never as a question for another password.
    void ExpectCheckOfFirstBlocks();
    // While on, the blocks read are the archive's own values file: one not
    // under its password is damaged (its check word), never a question.
    void SetReadingOwnFile(bool on) { readingOwnFile_ = on; }
    // Where the stream ends for reading: fewer bytes than a block needs
    // before it (an archive's trailer) are no block but the end of them.
    void SetReadEnd(int64_t end) { readEnd_ = end; }
    // The caller's verdict on the entry written last: 1 asks to keep it out
    // of the index (see MFileCWA::Close).
    void SetRollback(int value) { rollback_ = value; }
    // Whether a block's password check gave up (the stream is then closed):
    // a read that failed for it found no damage.
    bool PasswordRefused() const { return passwordRefused_; }
    int GetRollback() const { return rollback_; }
    int OpenEntryCount() const { return openEntries_; }

private:
    enum class BlockRead { Ok, End, Refused };

    // What AddFile, AddData and CloseFile do once their checks passed: on
    // the caller's thread, or on the placing thread with several workers.
    // PlaceName takes the name with its zero byte and answers the entry's
    // reference.
    void StartPlacing();
    uint64_t PlaceName(std::span<const uint8_t> name);
    void PlaceData(std::span<const uint8_t> bytes);
    void PlaceEnd();
    // Waits until every queued chunk is placed; raises a placing failure.
    void DrainPlacer() const;
    // PositionOf without the wait, for the placing itself.
    uint64_t WrittenPositionOf(uint64_t reference) const;
    struct Loaded {
        BlockRead result;
        BlockCache::Slot* slot;  // the block, when the result is Ok
    };

    // The block whose header is at start, from the cache or read and decoded.
    // asMain makes it the block walked; a failed read leaves none walked.
    Loaded LoadBlock(int64_t start, bool asMain);
    // Reads and decodes the block at start, the stream standing there.
    BlockRead ReadBlockAt(Block& block, int64_t start);
    // Decoding ahead (FileStoreAhead.cpp): while a pass in written order
    // consumes the block walked, the blocks after it, and the blocks their
    // references point into, are read and decoded on workers, so that the
    // pass waits for neither.
    // Keeps the blocks from start on being decoded, as far as they are ones
    // this store reads without asking for a password and no slot holds
    // them; what was decoded ahead from elsewhere is dropped.
    void StartDecodingAhead(int64_t start);
    // The block at start in a cache slot when it was decoded ahead without
    // a failure; null otherwise (the block is then read as any other, and
    // a failure is reported by that read). asMain: the walk goes there,
    // passing over the blocks ahead before it.
    BlockCache::Slot* TakeDecodedAhead(int64_t start, bool asMain);
    // Waits for the blocks being decoded ahead and drops them.
    void DropDecodedAhead();
    // Reads the block at start and hands it to a worker; null (nothing
    // handed over) where the ordinary read must judge the block.
    BlockDecoders::Job* HandAhead(int64_t start);
    // Hands over the blocks that the reference chunks of a block decoded
    // ahead need and nothing holds.
    void DecodeReferencedAhead(BlockDecoders::Job& job);
    // Keeps the chunks that the blocks decoded for references hold for
    // them, of those that are done, and frees their jobs.
    void KeepDecodedBehind();
    // Without waiting: keeps what the blocks done behind hold and asks for
    // the blocks that the references of the blocks done ahead need.
    void GoOnDecodingAhead();
    // Takes a job ahead back from the workers.
    void WithdrawAhead(BlockDecoders::Job* job);
    // Hands the current block on when it holds chunks not yet written:
    // encoded and written here with one worker, else to the workers.
    void WriteBlock();
    void HandToWorkers();
    // Hands the held-back blocks whose targets are now known to the workers.
    void SubmitResolvable();
    // Waits for the oldest block handed on and writes it; raises its
    // transform's failure.
    void WriteOldestInFlight();
    // Writes the oldest blocks as long as they are encoded, without waiting.
    void WriteEncodedInFlight();
    // Writes every block with the workers.
    void WriteAllInFlight();
    // Puts a block on the stream: header, payload and tail.
    void PutOnStream(const DataTransform& transform, const uint8_t* payload, int length);
    // Gives the reference chunks at references in block whose targets are
    // on the stream, or are the next to go there, their targets' positions
    // and drops them from references.
    void ResolveWrittenReferences(Block& block, std::vector<uint32_t>& references);
    // After a failure while writing with workers: keeps it for every later
    // call, stops the workers and drops the blocks they hold.
    void StopWriting();
    void CheckWritable() const;
    // Bytes written, plus the bound of each block with the workers.
    uint64_t WrittenUpperBound() const;
    // The sequence number of the block being filled.
    uint64_t FillingSequence() const { return blockStarts_.size() + inFlight_.size(); }
    // Walks on into the block after the one walked (from start when none
    // is), at its first chunk; Refused raises, End answers false. With
    // passDamage a damaged block is logged and the walk goes on after it.
    bool ReadNextMainBlock(bool passDamage, int64_t start = -1);
    // "Archive password missing or incorrect" once a password check gave up,
    // else "Read block failed in <entry>".
    [[noreturn]] void RaiseReadBlockFailed() const;
    // Where the block after the damaged one at start begins: after its tail
    // when header and tail passed their checks, else at the next header
    // found by its marks; -1 when none follows.
    int64_t BlockAfterDamage(int64_t start);
    // The first offset from from on where a block header's length word and
    // marks stand; -1 when the blocks end first.
    int64_t FindBlockHeader(int64_t from);
    // The next unreported chunk of type from the current one on; with
    // stopAtName, false at a name chunk (left current).
    bool FindChunk(uint32_t type, bool stopAtName);
    // Reads exactly count bytes; false when the stream ends first.
    bool ReadExactly(uint8_t* into, int64_t count);
    // Reads and drops count bytes; false when the stream ends first.
    bool Skip(int64_t count);
    // The bytes a reference chunk points at.
    std::span<const uint8_t> ResolveReference(std::span<const uint8_t> reference);
    // The position of the next chunk of the main block; raises "Archive
    // position out of range" when the block lies beyond what positions hold.
    uint64_t NextChunkPosition() const;
    void CheckOpen() const;

    Core::MReference<Core::IByteStreamSeek> stream_;
    // Shared with the blocks handed to workers under it.
    std::shared_ptr<DataTransform> transform_;
    // Writing: the block being filled. Reading: never filled, so it stands
    // for "no block" while none is walked.
    Block filling_;
    // Reading: the decoded blocks, and the one walked.
    BlockCache cache_;
    BlockCache::Slot* walked_ = nullptr;
    // Reading: the chunks that reference chunks pointed at.
    ReferencedChunks referenced_;
    Block* main_ = &filling_;
    std::unique_ptr<uint8_t[]> transfer_;
    std::string ownFilePassword_;
    uint32_t ownFileCheck_ = 0;
    ChunkHasher hasher_;
    DuplicateTable duplicates_;
    Core::MString entryName_;
    uint64_t entryLength_ = 0;
    // Reading: the content bytes delivered since the entry was sought.
    uint64_t delivered_ = 0;
    uint64_t blockPosition_ = 0;
    int64_t readEnd_ = -1;
    uint32_t storeId_ = 0;
    int openEntries_ = 0;
    int rollback_ = 0;
    bool sharing_ = true;
    bool pending_ = false;
    bool consumed_ = true;
    bool closed_ = false;
    bool passwordRefused_ = false;
    bool readingOwnFile_ = false;
    // Reading: the password check word of the archive's blocks (0 in a
    // plain archive): the one the first two headers agree on, or the one
    // the blocks read so far passed; none before either.
    std::optional<uint32_t> passedCheck_;
    // Reading: the blocks found damaged, by the offset of their header, with
    // the failure each raised and where the block after it begins (unknown
    // until asked for). A damaged block is read once: every entry it holds
    // fails at once with the same failure.
    struct Damage {
        Core::Exception failure;
        std::optional<int64_t> next;
    };
    std::map<int64_t, Damage> damaged_;
    // Where the block being read ends, once its header and tail passed their
    // checks; -1 before.
    int64_t readBlockEnd_ = -1;

    // Writing. The stream offset of every block written, by sequence number
    // (a reference's part above the offset); the offsets of the current
    // block's reference chunks and the furthest block they point into (-1
    // for none).
    std::vector<uint64_t> blockStarts_;
    std::vector<uint32_t> references_;
    int64_t referenceReach_ = -1;
    // 0 until the first block is written.
    int workers_ = 0;
    std::exception_ptr failure_;
    std::vector<std::unique_ptr<BlockEncoders::Job>> jobs_;
    std::vector<BlockEncoders::Job*> idle_;
    // A block handed on, in stream order. One whose references point into a
    // block not yet on the stream waits here, packed ahead by a worker but
    // not submitted for its finish, until they are known, while the blocks
    // after it go to the workers.
    struct InFlight {
        BlockEncoders::Job* job;
        std::vector<uint32_t> references;
        int64_t reach;
        bool submitted;
        bool packingAhead;
    };
    // Has a worker pack held ahead around the data of its reference chunks
    // whose targets are not known yet.
    void PackAhead(InFlight& held);
    std::deque<InFlight> inFlight_;
    // After the jobs, so that its workers are joined before they go.
    std::unique_ptr<BlockEncoders> encoders_;

    // The blocks decoded ahead, in stream order, each following the one
    // before (as many as wanted, which grows up to most); the blocks decoded
    // for their references (behind); the jobs free (spare). Last, so that it
    // is destroyed first, and the decoders before the jobs: no worker
    // outlives what it uses. (Assigning a fresh one is safe once
    // DropDecodedAhead has run: no job is with a worker then.)
    struct Ahead {
        std::vector<std::unique_ptr<BlockDecoders::Job>> jobs;
        std::vector<BlockDecoders::Job*> spare;
        std::deque<BlockDecoders::Job*> queued;
        std::vector<BlockDecoders::Job*> behind;
        size_t wanted = 1;
        size_t most = 1;
        std::unique_ptr<BlockDecoders> decoders;
    };
    Ahead ahead_;

    // With several workers, AddFile answers entry numbers (numbered_), which
    // index the references of the entries placed. The thread that places the
    // queued items, and GetSize as of the last item it placed. Last, so that
    // it is joined first: the placing uses everything above.
    bool numbered_ = false;
    uint64_t entriesQueued_ = 0;
    std::vector<uint64_t> entryReferences_;
    std::atomic<uint64_t> placedSize_ = 0;
    std::unique_ptr<ChunkPlacer> placer_;
};
