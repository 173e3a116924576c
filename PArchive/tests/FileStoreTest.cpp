// The block store on memory streams: chunks and blocks, entries written and
// read back, equal data stored once, the entry scan, and damaged blocks.
#include "FileStore.h"

#include "ArchiveTestSupport.h"
#include "ScopedEnvironment.h"
#include "TestData.h"
#include "ObjectRegistry/RegistryNames.h"
#include "fs/ArchiveRegistry.h"
#include "store/StoreFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>

using namespace ArchiveTest;
using namespace StoreFormat;

namespace {

class FileStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ResetArchiveRegistry(); }
    void TearDown() override { ResetArchiveRegistry(); }

    Core::MReference<FileStore> NewStore(int level = 5, const std::string& password = "") {
        Core::MReference<FileStore> store(new FileStore(MemoryStream(bytes)));
        store->SetTransform(std::make_unique<DT_ECL>(level, password));
        return store;
    }

    // Writes one entry per content and answers their positions.
    std::vector<uint64_t> WriteEntries(FileStore& store, const std::vector<Bytes>& contents) {
        std::vector<uint64_t> positions;
        for (size_t i = 0; i < contents.size(); ++i) {
            positions.push_back(store.AddFile("entry" + std::to_string(i)));
            const Bytes& content = contents[i];
            for (size_t at = 0; at < content.size();)
                at += size_t(store.AddData(content.data() + at, int64_t(content.size() - at)));
            store.CloseFile();
        }
        store.Close();
        for (uint64_t& position : positions) position = store.PositionOf(position);
        return positions;
    }

    Bytes ReadBack(FileStore& store, uint64_t position) {
        store.SeekTo(position, "entry");
        Bytes content;
        std::vector<uint8_t> chunk(kMaxChunkData);
        while (int n = store.ReadData(chunk.data(), int(chunk.size()))) content.insert(content.end(), chunk.begin(), chunk.begin() + n);
        return content;
    }

    std::shared_ptr<Bytes> bytes = std::make_shared<Bytes>();
};

TEST(Block, ChunksFollowEachOtherAndTheRunEndsAtAZeroLength) {
    Block block;
    EXPECT_FALSE(block.First());
    EXPECT_EQ(block.AddChunk(kChunkName, "a", 2), 0u);
    EXPECT_EQ(block.AddChunk(kChunkData, "hello", 5), 10u);
    EXPECT_EQ(block.GetUsed(), 23u);
    ASSERT_TRUE(block.First());
    EXPECT_EQ(block.GetChunkType(), kChunkName);
    ASSERT_TRUE(block.Next());
    EXPECT_EQ(block.GetChunkLength(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.GetChunkData().data()), 5), "hello");
    EXPECT_FALSE(block.Next());
    // Clearing makes every byte zero again.
    block.Clear();
    EXPECT_FALSE(block.First());
}

TEST(Block, AClearedFullBlockIsZeroAndTakesChunksAgain) {
    Block block;
    const Bytes data(kMaxChunkData, 9);
    while (!block.IsFull()) block.AddChunk(kChunkData, data.data(), kMaxChunkData);
    block.Clear();
    EXPECT_EQ(block.GetUsed(), 0u);
    const std::span<uint8_t> bytes = block.DecodeTarget();
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(block.AddChunk(kChunkName, "a", 2), 0u);
    ASSERT_TRUE(block.First());
    EXPECT_FALSE(block.Next());
}

TEST(Block, FullAfterTheReserveAndRefusesChunksNearTheEnd) {
    Block block;
    const Bytes data(kMaxChunkData, 7);
    while (!block.IsFull()) block.AddChunk(kChunkData, data.data(), kMaxChunkData);
    EXPECT_GT(block.GetUsed(), kBlockSize - kFullReserve);
    EXPECT_NE(FailureText([&] { block.AddChunk(kChunkData, data.data(), 0); }).find("AddChunk size out of range"),
              std::string::npos);
    EXPECT_NE(FailureText([&] { block.AddChunk(kChunkData, data.data(), kMaxChunkData + 1); }).find("AddChunk size out of range"),
              std::string::npos);
    // Fill up to where no further chunk may start.
    while (block.GetUsed() + kMaxChunkData * 2 + 8 <= kBlockSize) block.AddChunk(kChunkData, data.data(), kMaxChunkData);
    EXPECT_NE(FailureText([&] { block.AddChunk(kChunkData, data.data(), kMaxChunkData); }).find("AddChunk out of range"),
              std::string::npos);
}

TEST(Block, LengthWordsFromADamagedBlockNeverLeadPastTheBuffer) {
    Block block;
    const auto decodeWith = [&](uint32_t at, uint32_t length, uint32_t type) {
        std::span<uint8_t> target = block.DecodeTarget();
        PutLE32(target.data() + at, length);
        PutLE32(target.data() + at + 4, type);
        block.Decoded(uint32_t(kBlockSize));
    };
    decodeWith(0, kMaxChunkData + 1, kChunkData);
    ASSERT_TRUE(block.First());
    EXPECT_NE(FailureText([&] { block.GetChunkData(); }).find("Bad chunk size"), std::string::npos);
    EXPECT_NE(FailureText([&] { block.Next(); }).find("Bad chunk size"), std::string::npos);
    // A chunk that starts where data would pass the end.
    block.Clear();
    decodeWith(0, uint32_t(kBlockSize - kMaxChunkData - 8), kChunkData + 1);
    EXPECT_NE(FailureText([&] { block.Next(); }).find("Bad chunk size"), std::string::npos);
    EXPECT_NE(FailureText([&] { block.SetPosition(kBlockSize - 100); }).find("GetChunk out of range"), std::string::npos);
    EXPECT_NE(FailureText([&] { block.GetChunkType(-5); }).find("GetChunk out of range"), std::string::npos);
}

TEST_F(FileStoreTest, FirstEntryPositionAndLargeAdds) {
    Core::MReference<FileStore> store = NewStore();
    const uint64_t first = store->AddFile("a");
    const Bytes data(100000, 1);
    EXPECT_EQ(store->AddData(data.data(), int64_t(data.size())), 65536);
    EXPECT_NE(FailureText([&] { store->AddData(data.data(), 0); }).find("AddData len out of range"), std::string::npos);
    store->CloseFile();
    store->Flush();
    // After the name chunk: its 8-byte header, "a" and the zero byte.
    EXPECT_EQ(store->PositionOf(first), 10u);
}

TEST_F(FileStoreTest, EntriesComeBackByteForByteAcrossBlocks) {
    Core::MReference<FileStore> store = NewStore();
    const std::vector<Bytes> contents = {CodecTest::Random(9 * 1048576 + 5, 1), {}, CodecTest::TextLike(300000, 2),
                                         Bytes(1, 42)};
    const std::vector<uint64_t> positions = WriteEntries(*store, contents);
    EXPECT_GT(bytes->size(), 9u * 1048576);
    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    for (size_t i = contents.size(); i-- > 0;) EXPECT_EQ(ReadBack(*reader, positions[i]), contents[i]) << i;
    // The end chunk answers 0 again and again.
    std::vector<uint8_t> chunk(kMaxChunkData);
    EXPECT_EQ(reader->ReadData(chunk.data(), int(chunk.size())), 0);
    EXPECT_EQ(reader->ReadData(chunk.data(), int(chunk.size())), 0);
}

TEST_F(FileStoreTest, EntriesAndReferencesReadInAnyOrderAcrossMoreBlocksThanAreKept) {
    std::vector<Bytes> contents;
    for (uint32_t i = 0; i < 12; ++i) contents.push_back(CodecTest::Random(1572864, 100 + i));
    for (size_t i = 12; i-- > 0;) contents.push_back(contents[i]);  // references, last block first
    Core::MReference<FileStore> store = NewStore(0);
    const std::vector<uint64_t> positions = WriteEntries(*store, contents);
    EXPECT_LT(bytes->size(), 12u * 1572864 + 1048576);  // the copies took no room
    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    for (size_t k = 0; k < contents.size(); ++k) {
        const size_t i = k % 2 == 0 ? k / 2 : contents.size() - 1 - k / 2;
        EXPECT_EQ(ReadBack(*reader, positions[i]), contents[i]) << i;
    }
}

// A memory file that counts the bytes read from it.
class CountingFile : public MemoryFile {
public:
    using MemoryFile::MemoryFile;
    int64_t Read(char* buffer, int64_t count) override {
        const int64_t n = MemoryFile::Read(buffer, count);
        if (n > 0) bytesRead += n;
        return n;
    }
    int64_t bytesRead = 0;
};

// A duplicate met again and again, each time after the walk has left its
// block far behind, comes from the copy kept the first time: a pass in
// written order reads each block about once.
TEST_F(FileStoreTest, AReadInWrittenOrderReadsTheBlockOfARepeatedDuplicateOnce) {
    const Bytes shared = CodecTest::Random(60000, 7);
    std::vector<Bytes> contents = {shared};
    for (uint32_t i = 0; i < 6; ++i) {
        contents.push_back(CodecTest::Random(5 * 1048576, 200 + i));  // more blocks than are kept decoded
        contents.push_back(shared);
    }
    Core::MReference<FileStore> store = NewStore(0);
    const std::vector<uint64_t> positions = WriteEntries(*store, contents);
    auto* file = new CountingFile(bytes);
    Core::MReference<FileStore> reader{new FileStore(Core::MReference<Core::IByteStream>(file))};
    for (size_t i = 0; i < contents.size(); ++i) EXPECT_EQ(ReadBack(*reader, positions[i]), contents[i]) << i;
    EXPECT_LE(file->bytesRead, int64_t(bytes->size() + kBlockSize + kHeaderSize + kTailSize));
}

TEST_F(FileStoreTest, ReadsOfferingLessThanTheChunkAreRefused) {
    Core::MReference<FileStore> store = NewStore();
    const std::vector<uint64_t> positions = WriteEntries(*store, {Bytes(200, 3)});
    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    reader->SeekTo(positions[0], "entry0");
    uint8_t small[100];
    EXPECT_NE(FailureText([&] { reader->ReadData(small, 100); }).find("bad read size"), std::string::npos);
}

TEST_F(FileStoreTest, EqualChunksAreStoredOnceAndSharingCanBeSwitchedOff) {
    const Bytes same = CodecTest::Random(65536, 9);
    const Bytes other = CodecTest::Random(5 * 1048576, 10);  // puts the second copy in a later block
    Core::MReference<FileStore> store = NewStore(0);
    const std::vector<uint64_t> positions = WriteEntries(*store, {same, other, same});
    const size_t shared = bytes->size();
    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    EXPECT_EQ(ReadBack(*reader, positions[2]), same);
    EXPECT_EQ(ReadBack(*reader, positions[0]), same);

    bytes = std::make_shared<Bytes>();
    Core::MReference<FileStore> unshared = NewStore(0);
    unshared->SetDuplicateSharing(false);
    WriteEntries(*unshared, {same, other, same});
    // The second copy costs a 16-byte reference chunk in place of 65,544 bytes.
    EXPECT_EQ(bytes->size() - shared, 65544u - 16u);
}

TEST_F(FileStoreTest, SharingNeverLinksDataWrittenUnderAnotherPassword) {
    const Bytes same = CodecTest::Random(30000, 11);
    Core::MReference<FileStore> store = NewStore(5, "first");
    store->AddFile("a");
    store->AddData(same.data(), int64_t(same.size()));
    store->CloseFile();
    store->SetTransform(std::make_unique<DT_ECL>(5, "second"));
    const uint64_t second = store->AddFile("b");
    store->AddData(same.data(), int64_t(same.size()));
    store->CloseFile();
    store->Close();
    const uint64_t secondPosition = store->PositionOf(second);
    // Reading the second entry with its own password alone works: it holds
    // the data itself, not a pointer into a block under the first password.
    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    reader->SetTransform(std::make_unique<DT_ECL>(5, "second"));
    EXPECT_EQ(ReadBack(*reader, secondPosition), same);
}

TEST_F(FileStoreTest, ARefusedEntryDoesNotBlockTheNextOne) {
    Core::MReference<FileStore> store = NewStore();
    const std::string tooLong(65536, 'x');
    EXPECT_NE(FailureText([&] { store->AddFile(tooLong); }).find("AddFile len out of range"), std::string::npos);
    EXPECT_EQ(store->OpenEntryCount(), 0);
    store->AddFile("fine");
    EXPECT_NE(FailureText([&] { store->AddFile("second"); }).find("More than 1 file opened"), std::string::npos);
    EXPECT_NE(FailureText([&] { store->Close(); }).find("close files open"), std::string::npos);
    store->CloseFile();
    EXPECT_NE(FailureText([&] { store->CloseFile(); }).find("bad file count"), std::string::npos);
    store->Close();
}

// A stream that takes every write without keeping it, positioned near the
// end of what positions can name.
class FarStream : public Core::IByteStreamSeek {
public:
    int64_t Read(char*, int64_t) override { return 0; }
    int64_t Write(const char*, int64_t count) override {
        position_ += count;
        return count;
    }
    void Close() override {}
    int64_t Seek(int64_t offset, char) override { return position_ = offset; }
    int64_t GetPosition() override { return position_; }

private:
    int64_t position_ = int64_t(kBlockOffsetLimit) - 5000000;
};

TEST_F(FileStoreTest, PositionsPastTheFormatsLimitRaise) {
    Core::MReference<FileStore> store(new FileStore(Core::MReference<Core::IByteStream>(new FarStream)));
    store->SetTransform(std::make_unique<DT_Identity>());
    store->SetDuplicateSharing(false);
    store->AddFile("near");
    const Bytes data = CodecTest::Random(65536, 12);
    std::string failure = "<no failure>";
    for (int i = 0; i < 200 && failure == "<no failure>"; ++i)
        failure = FailureText([&] { store->AddData(data.data(), int64_t(data.size())); });
    // With several workers the chunks are placed later: the flush raises it.
    if (failure == "<no failure>") failure = FailureText([&] { store->Flush(); });
    EXPECT_NE(failure.find("Archive position out of range"), std::string::npos) << failure;
}

TEST_F(FileStoreTest, ScanFindsEveryEntryWithItsOwnLength) {
    Core::MReference<FileStore> store = NewStore();
    // Empty entries directly followed by others: each keeps its own length.
    const std::vector<Bytes> contents = {{}, Bytes(10, 1), {}, {}, CodecTest::Random(5 * 1048576, 13), Bytes(3, 2)};
    const std::vector<uint64_t> positions = WriteEntries(*store, contents);
    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    size_t i = 0;
    for (bool found = reader->FirstEntry(); found; found = reader->NextEntry(), ++i) {
        ASSERT_LT(i, contents.size());
        EXPECT_EQ(std::string(reader->GetEntryName().view()), "entry" + std::to_string(i));
        EXPECT_EQ(reader->GetPosition(), positions[i]);
        EXPECT_EQ(reader->ReadEntryLength(), contents[i].size());
    }
    EXPECT_EQ(i, contents.size());
    EXPECT_NE(reader->GetStoreId(), 0u);
}

TEST_F(FileStoreTest, EmptyStreamHasNoEntries) {
    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    EXPECT_FALSE(reader->FirstEntry());
    EXPECT_EQ(reader->GetStoreId(), 0u);
}

TEST_F(FileStoreTest, ASeekWhoseBlockCannotBeReadRaisesAndHandsOutNothing) {
    Core::MReference<FileStore> store = NewStore();
    const std::vector<uint64_t> positions = WriteEntries(*store, {Bytes(1000, 5), Bytes(1000, 6)});
    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    EXPECT_EQ(ReadBack(*reader, positions[0]), Bytes(1000, 5));
    // A position in a block past the end of the stream.
    const uint64_t beyond = MakePosition(bytes->size() + 100, 10);
    EXPECT_NE(FailureText([&] { reader->SeekTo(beyond, "lost.txt"); }).find("Read block failed in lost.txt"),
              std::string::npos);
    std::vector<uint8_t> chunk(kMaxChunkData);
    EXPECT_NE(FailureText([&] { reader->ReadData(chunk.data(), int(chunk.size())); }).find("Read block failed in"),
              std::string::npos);
}

// Damaged headers and tails, each at the archive's first block.
struct Damage {
    const char* what;
    int offset;       // byte offset of the word changed
    uint32_t value;   // its new value
    const char* message;
};

// Test listings show the damage by its name, not as the struct's bytes.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.what; }

class DamagedBlock : public FileStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedBlock, IsReportedClearly) {
    Core::MReference<FileStore> store = NewStore();
    WriteEntries(*store, {CodecTest::TextLike(5000, 1)});
    const Damage& damage = GetParam();
    const uint32_t payload = GetLE32(bytes->data() + 28);
    const int at = damage.offset >= 0 ? damage.offset : int(kHeaderSize + payload) - damage.offset - 1;
    PutLE32(bytes->data() + at, damage.value);
    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    EXPECT_NE(FailureText([&] { reader->SeekTo(MakePosition(0, 0), "entry"); }).find(damage.message), std::string::npos)
        << damage.what;
    // The same failure again, without the block being read again.
    EXPECT_NE(FailureText([&] { reader->SeekTo(MakePosition(0, 0), "entry"); }).find(damage.message), std::string::npos)
        << damage.what;
    // A walk over the entry names passes over the damaged block.
    Core::MReference<FileStore> walker(new FileStore(MemoryStream(bytes)));
    bool found = true;
    EXPECT_EQ(FailureText([&] { found = walker->FirstEntry(); }), "<no failure>") << damage.what;
    EXPECT_FALSE(found) << damage.what;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, DamagedBlock,
    ::testing::Values(Damage{"header length 4", 0, 4, "Bad block header at: 0"},
                      Damage{"header length 4096", 0, 4096, "Bad block header at: 0"},
                      Damage{"first mark", 8, 1, "Bad block header at: 0"},
                      Damage{"payload above 4 MiB", 28, 4194305, "Bad block header at: 0"},
                      Damage{"tail length 3", -1, 3, "Bad block tail"},
                      Damage{"tail payload", -17, 1, "Block header - tail mismatch"},
                      Damage{"compressed bytes", 100, 0x12345678, "Unable to unpack data"}),
    [](const auto& info) { return TestName(info.param.what); });

// A block is written with the checksum of its bytes, so that one changed byte
// of its payload never decodes into other bytes, even where nothing else
// would notice (stored blocks, with or without a password).
class FlippedPayloadByte : public FileStoreTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(FlippedPayloadByte, IsRefusedNotDelivered) {
    const auto [level, encrypted] = GetParam();
    Core::MReference<FileStore> store = NewStore(level, encrypted ? "secret" : "");
    const Bytes content = CodecTest::TextLike(300000, 7);
    const std::vector<uint64_t> positions = WriteEntries(*store, {content});
    const uint32_t payload = GetLE32(bytes->data() + 28);
    for (const uint32_t at : {uint32_t(24 + 8), payload / 2, payload - 1}) {
        auto damaged = std::make_shared<Bytes>(*bytes);
        (*damaged)[kHeaderSize + at] ^= 0x20;
        if (encrypted) RegisterPrompt(Core::RegistryNames::kRestorePwd2, {"secret"});
        Core::MReference<FileStore> reader(new FileStore(MemoryStream(damaged)));
        // A changed byte that the decoder passes over (bzip2 has such) gives
        // the same bytes; any other is refused.
        Bytes read;
        const std::string failure = FailureText([&] { read = ReadBack(*reader, positions[0]); });
        if (failure == "<no failure>")
            EXPECT_EQ(read, content) << "payload byte " << at;
        else
            EXPECT_NE(failure.find("Unable to unpack data"), std::string::npos) << "payload byte " << at << ": " << failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FlippedPayloadByte,
                         ::testing::Combine(::testing::Values(0, 1, 5, 9), ::testing::Bool()), [](const auto& info) {
                             return LevelName(info.param);
                         });

TEST_F(FileStoreTest, AnEntryThatLosesChunksOnTheWayIsDamagedNotShort) {
    // Blocks without a checksum, as older archives hold them: the chunks of
    // the first block end early where a type word was damaged, and the
    // entry's walk goes on in the next block up to its end chunk.
    Core::MReference<FileStore> store(new FileStore(MemoryStream(bytes)));
    store->SetTransform(std::make_unique<DT_Identity>());
    const Bytes content = CodecTest::Random(6000000, 3);
    const std::vector<uint64_t> positions = WriteEntries(*store, {content});
    Core::MReference<FileStore> intact(new FileStore(MemoryStream(bytes)));
    ASSERT_EQ(ReadBack(*intact, positions[0]), content);
    const size_t nameChunk = kChunkHeaderSize + std::string("entry0").size() + 1;
    const size_t tenthData = kHeaderSize + nameChunk + 10 * (kChunkHeaderSize + kMaxChunkData);
    PutLE32(bytes->data() + tenthData + 4, 0);
    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    const std::string failure = FailureText([&] { ReadBack(*reader, positions[0]); });
    EXPECT_NE(failure.find("Entry damaged: entry"), std::string::npos) << failure;
}

TEST_F(FileStoreTest, ABlockDecodedAheadFailsOnlyWhenItIsRead) {
    Core::MReference<FileStore> store = NewStore();
    const Bytes small = CodecTest::TextLike(1000, 1);
    const Bytes last = CodecTest::TextLike(20000, 3);
    const std::vector<uint64_t> positions = WriteEntries(*store, {small, CodecTest::TextLike(4000000, 2), last});
    ASSERT_NE(BlockOf(positions[2]), BlockOf(positions[0]));
    auto damaged = std::make_shared<Bytes>(*bytes);
    PutLE32(damaged->data() + BlockOf(positions[2]) + 100, 0x12345678);  // the second block's compressed bytes
    for (const std::shared_ptr<Bytes>& archive : {bytes, damaged}) {
        Core::MReference<FileStore> reader(new FileStore(MemoryStream(archive)));
        reader->SetReadEnd(int64_t(archive->size()));
        EXPECT_EQ(ReadBack(*reader, positions[0]), small);  // the next block is decoded ahead meanwhile
        if (archive == damaged) {
            const std::string failure = FailureText([&] { ReadBack(*reader, positions[2]); });
            EXPECT_NE(failure.find("Unable to unpack data"), std::string::npos) << failure;
        } else {
            EXPECT_EQ(ReadBack(*reader, positions[2]), last);
        }
    }
}

// Decoding ahead on several workers: many blocks, with duplicates of data
// several blocks back, read in written order, and at the end a copy of each
// of those, so that one block points into more earlier blocks than are
// decoded at a time for it. A reader that knows where the blocks end decodes
// ahead; one that does not reads every block itself.
class DecodedAhead : public FileStoreTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FileStoreTest::SetUp();
        std::vector<Bytes> spread;
        for (uint32_t i = 0; i < 10; ++i) {
            contents.push_back(CodecTest::TextLike(3000000 + 1000 * i, 300 + i));
            contents.push_back(CodecTest::Random(70000 + i, 400 + i));
            spread.push_back(contents.back());
            if (i >= 3) contents.push_back(contents[2 * (i - 3) + 1]);  // a copy of an entry a few blocks back
        }
        contents.insert(contents.end(), spread.begin(), spread.end());
        Core::MReference<FileStore> store = NewStore(5, "secret");
        positions = WriteEntries(*store, contents);
        std::set<uint64_t> blocks;
        for (const uint64_t position : positions) blocks.insert(BlockOf(position));
        ASSERT_GE(blocks.size(), 8u);
    }
    Core::MReference<FileStore> Reader(const std::shared_ptr<Bytes>& archive, bool ahead) {
        Core::MReference<FileStore> reader(new FileStore(MemoryStream(archive)));
        reader->SetTransform(std::make_unique<DT_ECL>(5, "secret"));
        if (ahead) reader->SetReadEnd(int64_t(archive->size()));
        return reader;
    }

    std::vector<Bytes> contents;
    std::vector<uint64_t> positions;

private:
    CoreTest::ScopedEnvironment workers_{"CAIRNSTOW_ARCHIVE_WORKERS", std::to_string(GetParam()).c_str()};
};

TEST_P(DecodedAhead, APassInWrittenOrderGivesEveryEntryByteForByte) {
    Core::MReference<FileStore> reader = Reader(bytes, true);
    for (size_t i = 0; i < contents.size(); ++i) ASSERT_EQ(ReadBack(*reader, positions[i]), contents[i]) << i;
}

TEST_P(DecodedAhead, ADamagedBlockAmongThoseAheadFailsAsWithoutDecodingAhead) {
    // The compressed bytes of the block that holds the seventh entry.
    auto damaged = std::make_shared<Bytes>(*bytes);
    PutLE32(damaged->data() + BlockOf(positions[7]) + 100, 0x12345678);
    std::vector<std::string> outcomes[2];
    for (const bool ahead : {false, true}) {
        Core::MReference<FileStore> reader = Reader(damaged, ahead);
        for (size_t i = 0; i < contents.size(); ++i) {
            Bytes read;
            const std::string failure = FailureText([&] { read = ReadBack(*reader, positions[i]); });
            outcomes[ahead].push_back(failure == "<no failure>" ? (read == contents[i] ? "same" : "differs") : failure);
        }
    }
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_EQ(outcomes[1][0], "same");
    EXPECT_NE(outcomes[1][7].find("Unable to unpack data"), std::string::npos) << outcomes[1][7];
    EXPECT_EQ(outcomes[1].back(), "same");
}

TEST_P(DecodedAhead, SeeksBackAndForthGiveTheSameBytesAndAStoreLeftMidwayEndsCleanly) {
    Core::MReference<FileStore> reader = Reader(bytes, true);
    const std::vector<size_t> order = {0, 1, 2, 3, 0, 4, 5, 12, 13, 6, 7, 8, 1, 9, 20, 21, 10};
    for (const size_t i : order) ASSERT_EQ(ReadBack(*reader, positions[i]), contents[i]) << i;
    // Blocks are being decoded ahead of the entry read last: dropping the
    // store waits for them, and leaves no worker behind (the sanitizers
    // watch).
    Core::MReference<FileStore> left = Reader(bytes, true);
    EXPECT_EQ(ReadBack(*left, positions[0]), contents[0]);
    left = Core::MReference<FileStore>();
    Core::MReference<FileStore> closed = Reader(bytes, true);
    EXPECT_EQ(ReadBack(*closed, positions[0]), contents[0]);
    closed->Close();
}

INSTANTIATE_TEST_SUITE_P(Workers, DecodedAhead, ::testing::Values(1, 3, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

TEST_F(FileStoreTest, LongerHeadersAndTailsAreReadPast) {
    Core::MReference<FileStore> store = NewStore();
    const std::vector<uint64_t> positions = WriteEntries(*store, {Bytes(100, 9)});
    // Rebuild the block with a 100-byte header and a 50-byte tail.
    const uint32_t payload = GetLE32(bytes->data() + 28);
    Bytes longer(bytes->begin(), bytes->begin() + kHeaderSize);
    PutLE32(longer.data(), 100);
    longer.resize(100, 0xAB);
    longer.insert(longer.end(), bytes->begin() + kHeaderSize, bytes->begin() + kHeaderSize + payload);
    Bytes tail(bytes->begin() + kHeaderSize + payload, bytes->begin() + kHeaderSize + payload + kTailSize);
    PutLE32(tail.data(), 50);
    tail.resize(50, 0xCD);
    longer.insert(longer.end(), tail.begin(), tail.end());
    *bytes = longer;
    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    ASSERT_TRUE(reader->FirstEntry());
    EXPECT_EQ(reader->ReadEntryLength(), 100u);
    EXPECT_EQ(ReadBack(*reader, positions[0]), Bytes(100, 9));
}

TEST_F(FileStoreTest, ABlockCutShortEndsTheScan) {
    Core::MReference<FileStore> store = NewStore();
    WriteEntries(*store, {CodecTest::Random(5 * 1048576, 14), Bytes(10, 1)});
    bytes->resize(bytes->size() - 100);
    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    int found = 0;
    for (bool more = reader->FirstEntry(); more; more = reader->NextEntry()) ++found;
    EXPECT_EQ(found, 1);
}

TEST_F(FileStoreTest, EncryptedBlockWithoutPasswordOrPromptGivesUp) {
    Core::MReference<FileStore> store = NewStore(5, "secret");
    const std::vector<uint64_t> positions = WriteEntries(*store, {Bytes(100, 1)});
    auto stream = std::make_shared<Bytes>(*bytes);
    Core::MReference<Core::IByteStream> memory = MemoryStream(stream);
    Core::MReference<FileStore> reader(new FileStore(memory));
    EXPECT_NE(FailureText([&] { reader->SeekTo(positions[0], "entry0"); }).find("Archive password missing or incorrect"),
              std::string::npos);
    EXPECT_TRUE(dynamic_cast<MemoryFile&>(*memory).closed);
    // A wrong password and nobody to ask: the block's decoding refuses it.
    Core::MReference<FileStore> wrong(new FileStore(MemoryStream(bytes)));
    wrong->SetTransform(std::make_unique<DT_ECL>(5, "wrong"));
    EXPECT_NE(FailureText([&] { wrong->SeekTo(positions[0], "entry0"); }).find("Unable to unpack data"),
              std::string::npos);
}

}  // namespace
