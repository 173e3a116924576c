// Archives that lost their end: the trailer, the index, or the blocks after
// a cut. They open, their entries are found by scanning, and every entry
// written wholly before the damage comes back byte for byte.
#include "fs/MFileSystemCWA.h"

#include "ArchiveTestSupport.h"
#include "TestData.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "fs/ArchiveRegistry.h"
#include "store/StoreFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>

using namespace ArchiveTest;
using StoreFormat::GetLE32;
using StoreFormat::GetLE64;

namespace {

// The registry belongs to the whole process, so it is emptied before and after each test; a prompt
// left behind would otherwise answer questions in the next one.
class ArchiveRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetArchiveRegistry();
        // Must follow the reset, which clears the progress handler's slot as well.
        progress = Core::MReference<ProgressRecorder>(new ProgressRecorder);
        Core::GetObjectRegistry()->Set(Core::RegistryNames::kProgressHandler, progress);
    }
    void TearDown() override { ResetArchiveRegistry(); }

    Core::MReference<ProgressRecorder> progress;
};

// Several blocks: incompressible files, text, small files, and copies that
// become references into earlier blocks.
Tree RecoveryTree() {
    Tree tree;
    tree.emplace_back("first.bin", CodecTest::Random(1500000, 1));
    // s0 is asked for 0 bytes and s39 for 39 * 311 = 12129, so the small files cover a range of
    // lengths that starts at nothing.
    for (int i = 0; i < 40; ++i) tree.emplace_back("small/s" + std::to_string(i), CodecTest::TextLike(size_t(i) * 311, uint32_t(i)));
    tree.emplace_back("empty", Bytes{});
    tree.emplace_back("second.bin", CodecTest::Random(2500000, 2));
    // Same length and seed as first.bin above: this is the copy that becomes references into
    // earlier blocks. Changing one of the two lines alone would lose that case.
    tree.emplace_back("copy/first.bin", CodecTest::Random(1500000, 1));
    tree.emplace_back("text.log", CodecTest::TextLike(3000000, 3));
    tree.emplace_back("third.bin", CodecTest::Random(2200000, 4));
    tree.emplace_back("last.txt", CodecTest::TextLike(1000, 5));
    return tree;
}

// Where each block of an archive starts, and where the blocks end.
std::vector<size_t> BlockBounds(const Bytes& bytes) {
    std::vector<size_t> starts;
    size_t at = 0;
    // A block is a 32-byte header, a payload whose length stands at header offset 28, and 24
    // closing bytes: with a payload of 1000 bytes the next block starts 1056 further on. The last
    // 32 bytes are the trailer, so the walk stops when no further header fits before it. The
    // subtraction is unsigned, so bytes must be at least 32 long and still have its trailer.
    while (at + 32 <= bytes.size() - 32) {
        starts.push_back(at);
        at += 32 + GetLE32(bytes.data() + at + 28) + 24;
    }
    // The last value is the end of the blocks, not a start: n blocks give n + 1 values. A test
    // that asserts four values therefore has three blocks or more.
    starts.push_back(at);
    return starts;
}

// For every entry the offset where the block holding its end chunk ends:
// the entry is whole in any prefix at least that long.
std::map<std::string, size_t> WholeFrom(const std::shared_ptr<Bytes>& bytes) {
    std::map<std::string, size_t> ends;
    Core::MReference<FileStore> store(new FileStore(MemoryStream(bytes)));
    store->SetOwnFilePassword(ArchiveNames::kDefaultValuesPassword);
    // The store is used directly, without the archive file system, and may read up to the full
    // size of the bytes.
    store->SetReadEnd(int64_t(bytes->size()));
    for (bool found = store->FirstEntry(); found; found = store->NextEntry()) {
        const std::string name(store->GetEntryName().view());
        // Called for its effect on the position as much as for its result: the position read next
        // lies in the block with the entry's end chunk, which for a large file can be a later
        // block than the one with its name.
        EXPECT_TRUE(store->ReadEntryLength().has_value());
        const size_t block = size_t(StoreFormat::BlockOf(store->GetPosition()));
        ends[name] = block + 32 + GetLE32(bytes->data() + block + 28) + 24;
    }
    return ends;
}

}  // namespace

TEST_F(ArchiveRecoveryTest, ArchiveCutAnywhereGivesBackEveryEntryWrittenBeforeTheCut) {
    const Tree tree = RecoveryTree();
    auto whole = std::make_shared<Bytes>();
    WriteArchive(whole, tree, {2, 0, ""});
    const std::map<std::string, size_t> wholeFrom = WholeFrom(whole);
    // Cuts in the trailer: all 32 bytes lost, only the last byte lost, and all but the first byte
    // lost. The set drops cuts that the loop below produces again.
    std::set<size_t> cuts = {whole->size() - 32, whole->size() - 1, whole->size() - 31};
    for (const size_t start : BlockBounds(*whole)) {
        // For each bound: a cut right at it, one inside the 32-byte header, one 8 bytes into the
        // payload and one far into it. The cut 5 bytes before a bound falls into the 24 closing
        // bytes of the block in front.
        for (const size_t offset : {size_t(0), size_t(10), size_t(40), size_t(700000)}) cuts.insert(start + offset);
        if (start > 5) cuts.insert(start - 5);
    }
    for (const size_t cut : cuts) {
        // A bound plus an offset can lie past the end, and a cut at the full size would remove
        // nothing.
        if (cut == 0 || cut >= whole->size()) continue;
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole->size()));
        auto bytes = std::make_shared<Bytes>(whole->begin(), whole->begin() + ptrdiff_t(cut));
        if (cut < StoreFormat::kHeaderSize + StoreFormat::kTailSize) {  // not even one block: no archive
            EXPECT_NE(FailureText([&] { OpenForReading(bytes); }).find("bad index data"), std::string::npos);
            continue;
        }
        Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
        const std::map<std::string, int64_t> listed = ListFiles(*archive);
        for (const auto& [path, content] : tree) {
            // A prefix that ends exactly where the block ends still holds the entry, hence <= and
            // not <.
            const bool expected = wholeFrom.at(path) <= cut;
            // An entry that the cut reaches must be missing from the listing altogether, not
            // listed with a shorter size.
            ASSERT_EQ(listed.count(path), expected ? 1u : 0u) << path;
            if (expected) {
                EXPECT_EQ(ReadEntry(*archive, path), content) << path;
            }
        }
    }
}

TEST_F(ArchiveRecoveryTest, LostTrailerIsScannedOnceAndCachedForTheProcess) {
    const Tree tree = {{"docs/a.txt", CodecTest::TextLike(100000, 1)}, {"b.bin", CodecTest::Random(300000, 2)},
                       {"empty.txt", {}}};
    auto bytes = std::make_shared<Bytes>();
    WriteArchive(bytes, tree, {9, 0, ""});
    bytes->resize(bytes->size() - 32);

    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    EXPECT_FALSE(archive->Exists("b.bin"));  // nothing known before the first walk
    EXPECT_EQ(ListFiles(*archive), (std::map<std::string, int64_t>{{"docs/a.txt", 100000}, {"b.bin", 300000},
                                                                   {"empty.txt", 0}}));
    // ListFiles calls First twice here, for the root and for docs, yet only one scan may be
    // started.
    EXPECT_EQ(progress->started, std::vector<std::string>{"Building Index"});
    EXPECT_EQ(progress->ended, 1);
    EXPECT_TRUE(archive->Exists("b.bin"));
    for (const auto& [path, content] : tree) EXPECT_EQ(ReadEntry(*archive, path), content);

    // A second open in the same process takes the scanned index.
    Core::MReference<Core::IByteStream> stream = MemoryStream(bytes);
    Core::MReference<MFileSystemCWA> again = NewArchiveFileSystem();
    again->OpenArchive(stream, "r");
    // The read counter belongs to MemoryFile, so the stream is made here and kept instead of going
    // through OpenForReading.
    MemoryFile& file = dynamic_cast<MemoryFile&>(*stream.GetObject());
    // Taken after OpenArchive, so that the reads of the open itself do not count.
    const int readsBefore = file.reads;
    EXPECT_TRUE(again->First());
    EXPECT_EQ(file.reads, readsBefore);
    // The second walk still starts and ends a progress action; the unchanged read count above is
    // what shows that the blocks were not scanned again.
    EXPECT_EQ(progress->started.size(), 2u);
    EXPECT_EQ(progress->ended, 2);
}

// Nothing is listed first, so OpenStream itself has to find the entries. The second letter of the
// path selects the expected content: n for one, w for two, anything else for three.
TEST_F(ArchiveRecoveryTest, EntriesAreFoundByNameWithoutAnyIndex) {
    const Tree tree = {{"one", Bytes(100, 1)}, {"two", Bytes(200, 2)}, {"three", Bytes(300, 3)}};
    auto bytes = std::make_shared<Bytes>();
    WriteArchive(bytes, tree);
    bytes->resize(bytes->size() - 32);
    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    // In the order written, again, and out of order.
    for (const char* path : {"one", "two", "two", "three", "one", "three"})
        EXPECT_EQ(ReadEntry(*archive, path), Bytes(size_t(path[1] == 'n' ? 100 : path[1] == 'w' ? 200 : 300),
                                                   uint8_t(path[1] == 'n' ? 1 : path[1] == 'w' ? 2 : 3)))
            << path;
    EXPECT_NE(FailureText([&] { archive->OpenStream("four", "r"); }).find("33825245,Unable to find file: four"),
              std::string::npos);
    // The search for the missing name has gone through the archive without a match; an entry near
    // the start must still be found afterwards.
    EXPECT_EQ(ReadEntry(*archive, "two"), Bytes(200, 2));
}

// Only the last byte of the trailer is changed. The position of the values, at the trailer's
// start, still stands, so job is read back, while the list of files has to come from one scan.
TEST_F(ArchiveRecoveryTest, ValuesWithoutIndexMarkAreReadAndTheIndexRebuilt) {
    Core::MReference<MFileSystemCWA> writer = NewArchiveFileSystem();
    auto bytes = std::make_shared<Bytes>();
    writer->OpenArchive(MemoryStream(bytes), "cwo");
    writer->SetValue("job", "Daily");
    Core::MReference<Core::IByteStream> entry = writer->OpenStream("a.txt", "cwo");
    entry->Write("abc", 3);
    entry->Close();
    writer->CloseArchive();
    (*bytes)[bytes->size() - 1] ^= 0xFF;  // the index mark
    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    EXPECT_EQ(archive->GetValue("job"), Core::MString("Daily"));
    EXPECT_EQ(ListFiles(*archive), (std::map<std::string, int64_t>{{"a.txt", 3}}));
    EXPECT_EQ(progress->started.size(), 1u);
}

// One damaged byte of the index, or of the trailer that leads to it, loses
// nothing that the blocks still hold: the index is rebuilt from them, as for
// a lost trailer, and the archive says so.
struct IndexDamage {
    // Also becomes the name of the test case through TestName, which keeps letters and digits
    // only: "index payload" gives indexpayload. Two texts must therefore differ in more than
    // blanks.
    const char* what;
    // The offset of the byte changed, for an archive and its index position.
    std::function<size_t(const Bytes&, uint64_t)> at;
};

void PrintTo(const IndexDamage& damage, std::ostream* out) { *out << damage.what; }

// Adds a parameter to the existing fixture, so its SetUp and TearDown run around each damage too.
class DamagedIndex : public ArchiveRecoveryTest, public ::testing::WithParamInterface<IndexDamage> {};

TEST_P(DamagedIndex, IsRebuiltFromTheBlocks) {
    auto bytes = std::make_shared<Bytes>();
    const Tree tree = {{"a.txt", Bytes(10, 1)}, {"docs/b.bin", CodecTest::Random(70000, 2)}};
    WriteArchive(bytes, tree);
    Core::MReference<MFileSystemCWA> intact = OpenForReading(bytes);
    // The counterpart of the check below: an undamaged archive reports an empty text, so the "1"
    // after the damage is due to the damage.
    EXPECT_EQ(intact->Command(kIndexRebuiltCommand, ""), Core::MString(""));
    // The trailer is the last 32 bytes, and the index position is the 64-bit value at its offset
    // 16. It is read while the trailer is intact, because some of the cases change these very
    // bytes.
    const uint64_t index = GetLE64(bytes->data() + bytes->size() - 16);
    (*bytes)[GetParam().at(*bytes, index)] ^= 0x10;

    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    EXPECT_EQ(ListFiles(*archive), (std::map<std::string, int64_t>{{"a.txt", 10}, {"docs/b.bin", 70000}}));
    // Asked after the listing, which needs the index and so has made the archive rebuild it.
    EXPECT_EQ(archive->Command(kIndexRebuiltCommand, ""), Core::MString("1"));
    for (const auto& [path, content] : tree) EXPECT_EQ(ReadEntry(*archive, path), content) << path;
}

// Block damages count from the block's header: the mark at 8, the password check at 20, the
// payload from 32. The index position is little-endian, so the byte at its start belongs to the
// lower 32 bits and the byte 4 further on to the upper 32.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedIndex,
    ::testing::Values(
        IndexDamage{"index block mark", [](const Bytes&, uint64_t index) { return size_t(StoreFormat::BlockOf(index)) + 8; }},
        IndexDamage{"index payload",
                    [](const Bytes& bytes, uint64_t index) {
                        // The middle of the payload: for a payload of 1000 bytes this is 32 + 500
                        // = 532 bytes from the block's start.
                        const size_t block = size_t(StoreFormat::BlockOf(index));
                        return block + 32 + GetLE32(bytes.data() + block + 28) / 2;
                    }},
        IndexDamage{"trailer index block offset", [](const Bytes& bytes, uint64_t) { return bytes.size() - 16 + 4; }},
        IndexDamage{"trailer index chunk offset", [](const Bytes& bytes, uint64_t) { return bytes.size() - 16; }},
        IndexDamage{"trailer index mark", [](const Bytes& bytes, uint64_t) { return bytes.size() - 1; }},
        IndexDamage{"values block payload",
                    [](const Bytes& bytes, uint64_t) {
                        // The trailer's first 8 bytes hold the position of the values, as bytes 16
                        // to 23 hold that of the index.
                        const size_t block = size_t(StoreFormat::BlockOf(GetLE64(bytes.data() + bytes.size() - 32)));
                        return block + 32 + GetLE32(bytes.data() + block + 28) / 2;
                    }},
        IndexDamage{"values block password check",
                    [](const Bytes& bytes, uint64_t) {
                        return size_t(StoreFormat::BlockOf(GetLE64(bytes.data() + bytes.size() - 32))) + 20;
                    }}),
    [](const auto& info) { return TestName(info.param.what); });

// The trailer is gone here, not merely altered as in DamagedIndex; the archive must report the
// rebuild in the same way.
TEST_F(ArchiveRecoveryTest, AnArchiveWithoutTrailerSaysItsIndexWasRebuilt) {
    auto bytes = std::make_shared<Bytes>();
    WriteArchive(bytes, {{"a.txt", Bytes(10, 1)}});
    bytes->resize(bytes->size() - 32);
    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    EXPECT_EQ(ListFiles(*archive), (std::map<std::string, int64_t>{{"a.txt", 10}}));
    EXPECT_EQ(archive->Command(kIndexRebuiltCommand, ""), Core::MString("1"));
}

TEST_F(ArchiveRecoveryTest, AnIndexRefusedForItsPasswordIsNoDamageAndFailsTheOpen) {
    auto bytes = std::make_shared<Bytes>();
    WriteArchive(bytes, {{"a.txt", Bytes(10, 1)}}, {5, 5, "right"});
    // The prompt has no password to give: it answers each question with an empty text.
    RegisterPrompt(Core::RegistryNames::kRestorePwd2, {""});
    const std::string failure = FailureText([&] { OpenForReading(bytes); });
    EXPECT_NE(failure.find("Archive password missing or incorrect"), std::string::npos) << failure;
    // The message must speak of the password and not of the index. Taking a refused password for
    // damage would turn a question for the user into a rebuild.
    EXPECT_EQ(failure.find("cwa_index"), std::string::npos) << failure;
}

TEST_F(ArchiveRecoveryTest, CancelledRebuildRaisesAndTheNextWalkScansAgain) {
    auto bytes = std::make_shared<Bytes>();
    Tree tree;
    for (int i = 0; i < 10; ++i) tree.emplace_back(std::string("f").append(std::to_string(i)), Bytes(size_t(i + 1), uint8_t(i)));
    WriteArchive(bytes, tree);
    bytes->resize(bytes->size() - 32);
    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    // The recorder's actions report cancellation from the third progress report on, in the middle
    // of the scan.
    progress->cancelAfter = 3;
    EXPECT_NE(FailureText([&] { archive->First(); }).find("Index Build Cancelled"), std::string::npos);
    // A cancelled action must be ended like a finished one.
    EXPECT_EQ(progress->ended, 1);
    // The recorder does not reset its count of reports, which stands at 3 or more by now. Without
    // this line the next scan would be cancelled from its start.
    progress->cancelAfter = -1;
    // All ten entries must be there: what the cancelled scan had found so far may not be kept as
    // the index.
    EXPECT_EQ(ListFiles(*archive).size(), tree.size());
}

TEST_F(ArchiveRecoveryTest, AFailedReadNamesTheEntry) {
    auto bytes = std::make_shared<Bytes>();
    WriteArchive(bytes, {{"big.bin", CodecTest::Random(5 * 1048576, 9)}}, {0, 0, ""});
    // The first block starts at 0, so its header, payload and 24 closing bytes lead to the second.
    // The file must be large enough to run on into that block, or the read would not meet the
    // damage.
    const size_t second = 32 + GetLE32(bytes->data() + 28) + 24;
    (*bytes)[second + 8] ^= 0xFF;  // the second block's first mark
    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    const std::string failure = FailureText([&] { ReadEntry(*archive, "big.bin"); });
    // The failure has to name both the place in the archive and the entry that was being read.
    EXPECT_NE(failure.find("Bad block header at: " + std::to_string(second)), std::string::npos) << failure;
    EXPECT_NE(failure.find("[FILE:big.bin][FID:16][SIZE:0]"), std::string::npos) << failure;
}

namespace {

// A large file over blocks 0 and 1, many small files in block 1, and a
// second large file over blocks 1 and 2 with a small one after it in 2.
Tree ThreeBlockTree() {
    Tree tree;
    // The tests below damage the block at the second bound and expect the small files to lie in it
    // and tail.txt in a later one. Other sizes here would move the entries to other blocks and
    // make those tests check something else.
    tree.emplace_back("first.bin", CodecTest::Random(4100000, 1));
    for (int i = 0; i < 100; ++i) tree.emplace_back("small/s" + std::to_string(i), CodecTest::TextLike(500, uint32_t(i)));
    tree.emplace_back("last.bin", CodecTest::Random(4100000, 2));
    tree.emplace_back("tail.txt", CodecTest::TextLike(700, 3));
    return tree;
}

}  // namespace

TEST_F(ArchiveRecoveryTest, ADamagedBlockIsReadOnceForAllTheEntriesItHolds) {
    const Tree tree = ThreeBlockTree();
    auto bytes = std::make_shared<Bytes>();
    WriteArchive(bytes, tree, {2, 0, ""});
    const std::vector<size_t> starts = BlockBounds(*bytes);
    // Three blocks at least, since the last bound is only the end of the blocks. ASSERT stops the
    // test before starts[2] is used out of range.
    ASSERT_GE(starts.size(), 4u);
    (*bytes)[(starts[1] + starts[2]) / 2] ^= 0x40;  // the small files' block

    Core::MReference<Core::IByteStream> stream = MemoryStream(bytes);
    const MemoryFile& file = dynamic_cast<MemoryFile&>(*stream.GetObject());
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(stream, "r");
    const std::string first = FailureText([&] { ReadEntry(*archive, "small/s0"); });
    // "<no failure>" is the text FailureText gives when the call raised nothing.
    ASSERT_NE(first, "<no failure>");
    // Counted after the first failure, which had to read the damaged block. The 99 failures that
    // follow must come without a single further read of the file.
    const int reads = file.reads;
    for (int i = 1; i < 100; ++i) {
        const std::string path = "small/s" + std::to_string(i);
        const std::string failure = FailureText([&] { ReadEntry(*archive, path); });
        EXPECT_NE(failure, "<no failure>") << path;
    }
    EXPECT_EQ(file.reads, reads) << "the damaged block was read again";
    // The entries of the blocks around it stay whole.
    EXPECT_EQ(ReadEntry(*archive, "tail.txt"), tree.back().second);
}

// Damage in the middle block of an archive whose index is lost: the scan
// goes on after it, wherever the damage lies, and keeps every entry whose
// name lies in a whole block; nothing listed reads back other bytes than
// were written.
struct BlockDamage {
    const char* what;
    // A value of 32 or more only selects the payload; the 1000 used below is not itself the place
    // that is changed.
    size_t offset;  // in the block, from its header; past the header: in its payload's middle
};

void PrintTo(const BlockDamage& damage, std::ostream* out) { *out << damage.what; }

class RebuildPastDamage : public ArchiveRecoveryTest, public ::testing::WithParamInterface<BlockDamage> {};

TEST_P(RebuildPastDamage, KeepsTheEntriesOfTheWholeBlocks) {
    const Tree tree = ThreeBlockTree();
    auto bytes = std::make_shared<Bytes>();
    WriteArchive(bytes, tree, {2, 0, ""});
    const std::vector<size_t> starts = BlockBounds(*bytes);
    ASSERT_GE(starts.size(), 4u);
    // In the header the offset is taken as it is. Otherwise half the distance between two bounds
    // is used: for a block of 4000056 bytes, the byte at 2000028.
    const size_t offset = GetParam().offset < 32 ? GetParam().offset : (starts[2] - starts[1]) / 2;
    (*bytes)[starts[1] + offset] ^= 0x40;
    // The trailer is cut only now, because BlockBounds takes the last 32 bytes for the trailer.
    bytes->resize(bytes->size() - 32);

    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    const std::map<std::string, int64_t> listed = ListFiles(*archive);
    EXPECT_EQ(listed.count("tail.txt"), 1u);
    // This entry's name lies in the damaged block, whereas tail.txt lies behind it and can be
    // found only if the scan goes on.
    EXPECT_EQ(listed.count("small/s5"), 0u);
    for (const auto& [path, content] : tree) {
        if (listed.count(path) == 0) continue;
        Bytes read;
        // A listed entry may fail to read: first.bin has its name in the first block, but its data
        // runs on into the damaged one. What does read back without a failure must be equal to
        // what was written.
        const std::string failure = FailureText([&] { read = ReadEntry(*archive, path); });
        if (failure == "<no failure>") {
            EXPECT_EQ(read, content) << path;
        }
    }
    EXPECT_EQ(ReadEntry(*archive, "tail.txt"), tree.back().second);
}

// Offset 29 is the second byte of the little-endian payload length at 28, so flipping 0x40 there
// changes the length by 0x4000 = 16384. The length then no longer leads to the next block, and the
// scan has to find it in another way.
INSTANTIATE_TEST_SUITE_P(Damages, RebuildPastDamage,
                         ::testing::Values(BlockDamage{"payload", 1000}, BlockDamage{"header mark", 9},
                                           BlockDamage{"header length", 0}, BlockDamage{"payload length", 29}),
                         [](const auto& info) { return TestName(info.param.what); });

// Every block of an archive is under its one password: a block whose check
// word differs from the one the others hold is damaged, and costs only what
// it holds, without a question for another password; an index block so
// damaged is rebuilt from the blocks.
TEST_F(ArchiveRecoveryTest, ABlockWithADamagedPasswordCheckLosesOnlyItself) {
    const Tree tree = ThreeBlockTree();
    struct Case {
        const char* what;
        bool encrypted;
        bool indexBlock;
    };
    for (const Case& damage : {Case{"encrypted data block", true, false}, Case{"encrypted index block", true, true},
                               Case{"plain index block", false, true}}) {
        SCOPED_TRACE(damage.what);
        // The three cases run inside one test, so SetUp does not come between them; the prompts of
        // the previous round have to go here.
        ResetArchiveRegistry();
        auto bytes = std::make_shared<Bytes>();
        WriteArchive(bytes, tree, {2, damage.encrypted ? 5 : 0, damage.encrypted ? "right" : ""});
        const std::vector<size_t> starts = BlockBounds(*bytes);
        ASSERT_GE(starts.size(), 4u);
        // Found through the trailer, because the index block has no fixed place among the bounds.
        const size_t index = size_t(StoreFormat::BlockOf(GetLE64(bytes->data() + bytes->size() - 16)));
        (*bytes)[(damage.indexBlock ? index : starts[1]) + 20] ^= 0x01;
        Core::MReference<PromptStub> held = RegisterPrompt(Core::RegistryNames::kRestorePwd2, {damage.encrypted ? "right" : ""});
        // Registered only to notice a question: the check at the end of the round wants its list
        // of keys empty.
        Core::MReference<PromptStub> ask = RegisterPrompt(Core::RegistryNames::kRestorePwd, {""});
        Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
        if (damage.indexBlock) {
            EXPECT_EQ(ListFiles(*archive).size(), tree.size());
            EXPECT_EQ(archive->Command(kIndexRebuiltCommand, ""), Core::MString("1"));
            // The blocks with the data are untouched in this case, so the rebuilt index must lead
            // to every entry with its full content.
            for (const auto& [path, content] : tree) EXPECT_EQ(ReadEntry(*archive, path), content) << path;
        } else {
            EXPECT_NE(FailureText([&] { ReadEntry(*archive, "small/s3"); })
                          .find("Bad block header at: " + std::to_string(starts[1])),
                      std::string::npos);
            EXPECT_EQ(ReadEntry(*archive, "tail.txt"), tree.back().second);
        }
        // One question for the password is allowed. A second would mean that the damaged check
        // word was taken for a sign of another password.
        EXPECT_LE(held->keys.size(), 1u);
        EXPECT_TRUE(ask->keys.empty());
    }
}
