// Archives written with blocks encoded on several workers: the same blocks
// as one worker writes (also when blocks hold copies of data in blocks still
// being encoded, which the workers pack ahead of their targets), a failure
// that stops the writing, the size counted while blocks are with the
// workers, a full disk, split volumes, and a writer killed in mid-write.
#include "FileStore.h"

#include "ArchiveTestSupport.h"
#include "Object/Exception.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "TestData.h"
#include "fs/ArchiveRegistry.h"
#include "store/Digests.h"
#include "store/StoreFormat.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace ArchiveTest;
using namespace StoreFormat;
namespace fs = std::filesystem;

namespace {

constexpr char kWorkers[] = "CAIRNSTOW_ARCHIVE_WORKERS";
constexpr char kNoFailure[] = "<no failure>";

// Mixed content over several blocks, with equal data inside one block,
// across blocks and inside one entry.
Tree WorkersTree() {
    Tree tree;
    tree.emplace_back("text.log", CodecTest::TextLike(3 * 1048576, 1));
    tree.emplace_back("random.bin", CodecTest::Random(2500000, 2));
    for (int i = 0; i < 60; ++i)
        tree.emplace_back("small/f" + std::to_string(i), CodecTest::TextLike(size_t(i * 97 % 7000), uint32_t(i)));
    tree.emplace_back("empty", Bytes{});
    const Bytes chunk = CodecTest::Random(65536, 3);
    Bytes repeated;
    for (int i = 0; i < 5; ++i) repeated.insert(repeated.end(), chunk.begin(), chunk.end());
    tree.emplace_back("repeated.bin", repeated);
    tree.emplace_back("copies/text.log", tree[0].second);
    tree.emplace_back("copies/random.bin", tree[1].second);
    tree.emplace_back("copies/f7", tree[9].second);
    return tree;
}

// The stream offset of every block header.
std::vector<size_t> BlockStarts(const Bytes& bytes) {
    std::vector<size_t> starts;
    for (size_t at = 0; at + kHeaderSize + kTailSize <= bytes.size() - 32;
         at += kHeaderSize + GetLE32(bytes.data() + at + 28) + kTailSize)
        starts.push_back(at);
    return starts;
}

// Every block of the archive decoded, each reference chunk's position
// written as the target's block number and offset instead of its stream
// offset, and the data of the archive's own files (whose index records
// stream offsets) zeroed: what stays the same however many workers pack the
// blocks, and however they pack them. The encoded bytes do not: a block
// packed ahead around its references is larger than one packed whole, and
// moves the stream offsets of every block after it.
std::vector<Bytes> DecodedBlocks(const Bytes& bytes, const std::string& password) {
    const std::vector<size_t> starts = BlockStarts(bytes);
    std::vector<Bytes> blocks;
    bool ownFile = false;
    for (const size_t start : starts) {
        const uint32_t check = GetLE32(bytes.data() + start + 20);
        const std::string key = check == 0                                  ? std::string()
                                : check == PasswordCheckValue(password) ? password
                                                                            : ArchiveNames::kDefaultValuesPassword;
        Bytes payload(bytes.begin() + long(start + kHeaderSize),
                      bytes.begin() + long(start + kHeaderSize + GetLE32(bytes.data() + start + 28)));
        Bytes block(kBlockSize);
        int length = 0;
        if (GetLE32(bytes.data() + start + 16) == 0)
            length = DT_Identity().Decode(block, payload);
        else
            length = DT_ECL(5, key).Decode(block, payload);
        block.resize(size_t(length));
        for (size_t at = 0; at + kChunkHeaderSize <= block.size();) {
            const uint32_t chunk = GetLE32(block.data() + at);
            if (chunk == 0) break;
            const uint32_t type = GetLE32(block.data() + at + 4);
            uint8_t* const data = block.data() + at + kChunkHeaderSize;
            if (type == kChunkName)
                ownFile = std::string_view(reinterpret_cast<const char*>(data)).starts_with(kReservedFolder);
            if (type == kChunkData && ownFile) std::fill_n(data, chunk, 0);
            if (type == kChunkReference) {
                const uint64_t target = GetLE64(data);
                const auto holder = std::find(starts.begin(), starts.end(), size_t(BlockOf(target)));
                EXPECT_NE(holder, starts.end()) << "a reference to no block's start";
                PutLE64(data, MakePosition(uint64_t(holder - starts.begin()), OffsetOf(target)));
            }
            at += kChunkHeaderSize + chunk;
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

Bytes WrittenWith(const char* workers, const Tree& tree, const ArchiveSettings& settings) {
    CoreTest::ScopedEnvironment count(kWorkers, workers);
    auto bytes = std::make_shared<Bytes>();
    WriteArchive(bytes, tree, settings);
    return *bytes;
}

// The archive of tree written with each number of workers holds the blocks
// that one worker wrote, its references pointing at the same chunks; and
// every entry of one written with eight reads back whole.
void ExpectTheSameBlocksFromEveryWorkerCount(const Bytes& one, const Tree& tree, const ArchiveSettings& settings,
                                             std::initializer_list<const char*> counts) {
    const std::vector<Bytes> expected = DecodedBlocks(one, settings.password);
    for (const char* workers : counts) {
        const std::vector<Bytes> many = DecodedBlocks(WrittenWith(workers, tree, settings), settings.password);
        ASSERT_EQ(many.size(), expected.size()) << workers << " workers";
        for (size_t i = 0; i < many.size(); ++i)
            EXPECT_TRUE(many[i] == expected[i]) << workers << " workers, block " << i;
    }
    auto bytes = std::make_shared<Bytes>(WrittenWith("8", tree, settings));
    if (!settings.password.empty()) RegisterPrompt("restore_pwd2", {settings.password});
    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    for (const auto& [path, content] : tree) EXPECT_EQ(ReadEntry(*archive, path), content) << path;
}

class ArchiveWorkersTest : public ::testing::Test {
protected:
    void SetUp() override { ResetArchiveRegistry(); }
    void TearDown() override { ResetArchiveRegistry(); }
};

}  // namespace

class ArchiveWorkersIdentity : public ArchiveWorkersTest,
                               public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(ArchiveWorkersIdentity, EveryWorkerCountWritesTheSameBlocks) {
    const auto [level, encrypted] = GetParam();
    const ArchiveSettings settings{level, encrypted ? 5 : 0, encrypted ? "pass w\xc3\xb6rd" : ""};
    const Tree tree = WorkersTree();
    const Bytes one = WrittenWith("1", tree, settings);
    ASSERT_GT(one.size(), 2 * kBlockSize / 4);
    ExpectTheSameBlocksFromEveryWorkerCount(one, tree, settings, {"2", "8"});
}

INSTANTIATE_TEST_SUITE_P(Settings, ArchiveWorkersIdentity,
                         ::testing::Combine(::testing::Range(0, 10), ::testing::Bool()),
                         [](const auto& info) { return LevelName(info.param); });

namespace {

// Many blocks, most of them holding copies of data in the same block and in
// the blocks just before it (the ones still with the workers when the block
// is full), and some of data far back.
Tree CopiesAcrossBlocksTree() {
    Tree tree;
    for (int i = 0; i < 40; ++i) {
        const std::string name = std::string("f").append(std::to_string(i));
        tree.emplace_back(name, CodecTest::TextLike(600000, uint32_t(100 + i)));
        const Bytes& own = tree[tree.size() - 1].second;
        tree.emplace_back(name + ".head", Bytes(own.begin(), own.begin() + 150000));
        if (i >= 6) tree.emplace_back(name + ".back", tree[3 * (i - 6)].second);
        if (i % 9 == 8) tree.emplace_back(name + ".first", tree[0].second);
    }
    return tree;
}

}  // namespace

class ArchiveWorkersCopies : public ArchiveWorkersTest,
                             public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(ArchiveWorkersCopies, CopiesAcrossBlocksStillWithTheWorkersWriteTheSameBlocks) {
    const auto [level, encrypted] = GetParam();
    const ArchiveSettings settings{level, encrypted ? 5 : 0, encrypted ? "copies" : ""};
    const Tree tree = CopiesAcrossBlocksTree();
    const Bytes one = WrittenWith("1", tree, settings);
    ASSERT_GE(BlockStarts(one).size(), 6u);
    ExpectTheSameBlocksFromEveryWorkerCount(one, tree, settings, {"2", "3", "8"});
}

INSTANTIATE_TEST_SUITE_P(Settings, ArchiveWorkersCopies,
                         ::testing::Values(std::tuple{1, false}, std::tuple{5, true}),
                         [](const auto& info) { return LevelName(info.param); });

namespace {

// Fails every block holding a run of 1,024 bytes 0xEE; copies itself for
// the workers with the same rule.
class FailingTransform final : public DataTransform {
public:
    FailingTransform() : DataTransform(0, {}) {}
    int Encode(std::span<uint8_t> destination, std::span<const uint8_t> source) override {
        const Bytes run(1024, 0xEE);
        if (std::search(source.begin(), source.end(), run.begin(), run.end()) != source.end())
            Core::Raise(kUnableToPackCode, "Unable to pack data");
        return inner_.Encode(destination, source);
    }
    int Decode(std::span<uint8_t> destination, std::span<uint8_t> source) override {
        return inner_.Decode(destination, source);
    }
    std::unique_ptr<DataTransform> Clone() const override { return std::make_unique<FailingTransform>(); }

private:
    DT_Identity inner_;
};

}  // namespace

TEST_F(ArchiveWorkersTest, AFailedBlockStopsTheWritingWithItsOwnText) {
    CoreTest::ScopedEnvironment count(kWorkers, "8");
    auto bytes = std::make_shared<Bytes>();
    Core::MReference<FileStore> store(new FileStore(MemoryStream(bytes)));
    store->SetTransform(std::make_unique<FailingTransform>());
    store->SetDuplicateSharing(false);
    const Bytes good = CodecTest::Random(65536, 4);
    const Bytes bad(65536, 0xEE);
    store->AddFile("entry");
    // A block holds 61 such chunks: blocks 0 to 2 are good, block 3 fails,
    // the blocks after it are good again.
    std::string failure = kNoFailure;
    for (int i = 0; i < 20 * 61 && failure == kNoFailure; ++i) {
        const bool inBadBlock = i >= 3 * 61 && i < 4 * 61;
        failure = FailureText([&] { store->AddData((inBadBlock ? bad : good).data(), 65536); });
    }
    if (failure == kNoFailure) failure = FailureText([&] { store->Flush(); });
    EXPECT_NE(failure.find("Unable to pack data"), std::string::npos) << failure;
    // The blocks before the failed one are on the stream, and nothing after.
    size_t blocks = 0;
    for (size_t at = 0; at < bytes->size(); at += kHeaderSize + GetLE32(bytes->data() + at + 28) + kTailSize) ++blocks;
    EXPECT_EQ(blocks, 3u);
    const size_t written = bytes->size();
    for (const std::string& later : {FailureText([&] { store->AddData(good.data(), 100); }),
                                     FailureText([&] { store->CloseFile(); }), FailureText([&] { store->Close(); })})
        EXPECT_NE(later.find("Unable to pack data"), std::string::npos) << later;
    EXPECT_EQ(bytes->size(), written);
    EXPECT_NE(FailureText([&] { store->AddFile("next"); }).find("Store closed"), std::string::npos);
}

namespace {

// The compressing transform, whose first block waits at a gate until the
// test opens it, so that every block after it is handed to the workers
// while none is on the stream; it counts the blocks packed ahead and
// finished from what was packed. Its clones share the gate and the counts.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> firstTaken = false;
    std::atomic<int> packedAhead = 0;
    std::atomic<int> finished = 0;
};

class GatedTransform final : public DataTransform {
public:
    explicit GatedTransform(std::shared_ptr<Gate> gate) : DataTransform(1, {}), gate_(std::move(gate)) {}
    int Encode(std::span<uint8_t> destination, std::span<const uint8_t> source) override {
        if (!gate_->firstTaken.exchange(true)) {
            std::unique_lock guard(gate_->lock);
            gate_->opened.wait(guard, [&] { return gate_->open; });
        }
        return inner_.Encode(destination, source);
    }
    void PackAhead(std::span<uint8_t> destination, std::span<const uint8_t> source, std::span<const PackHole> holes,
                   AheadPack& ahead) override {
        ++gate_->packedAhead;
        inner_.PackAhead(destination, source, holes, ahead);
    }
    int EncodePackedAhead(std::span<uint8_t> destination, std::span<const uint8_t> source,
                          const AheadPack& ahead) override {
        ++gate_->finished;
        return inner_.EncodePackedAhead(destination, source, ahead);
    }
    int Decode(std::span<uint8_t> destination, std::span<uint8_t> source) override {
        return inner_.Decode(destination, source);
    }
    std::unique_ptr<DataTransform> Clone() const override { return std::make_unique<GatedTransform>(gate_); }

private:
    std::shared_ptr<Gate> gate_;
    DT_ECL inner_{5, ""};
};

}  // namespace

// Blocks whose copies point into themselves and into the blocks before
// them, all handed over while the first block is still being encoded: they
// are packed ahead, finished once the blocks before them are written, and
// every entry reads back whole.
TEST_F(ArchiveWorkersTest, BlocksHeldForTheirCopiesArePackedAheadAndReadBackWhole) {
    CoreTest::ScopedEnvironment count(kWorkers, "8");
    auto bytes = std::make_shared<Bytes>();
    auto gate = std::make_shared<Gate>();
    Tree tree;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "f" + std::to_string(i);
        tree.emplace_back(name, CodecTest::TextLike(1500000, uint32_t(40 + i)));
        const Bytes& own = tree.back().second;
        tree.emplace_back(name + ".head", Bytes(own.begin(), own.begin() + 200000));
        if (i > 0) tree.emplace_back(name + ".back", tree[tree.size() - 4].second);
    }
    std::vector<uint64_t> references;
    {
        Core::MReference<FileStore> store(new FileStore(MemoryStream(bytes)));
        store->SetTransform(std::make_unique<GatedTransform>(gate));
        for (const auto& [path, content] : tree) {
            references.push_back(store->AddFile(path));
            for (size_t at = 0; at < content.size(); at += 65536)
                store->AddData(content.data() + at, int64_t(std::min<size_t>(65536, content.size() - at)));
            store->CloseFile();
        }
        {
            std::lock_guard guard(gate->lock);
            gate->open = true;
        }
        gate->opened.notify_all();
        store->Flush();
        for (uint64_t& reference : references) reference = store->PositionOf(reference);
        store->Close();
    }
    EXPECT_GT(gate->packedAhead.load(), 0);
    EXPECT_EQ(gate->finished.load(), gate->packedAhead.load());

    Core::MReference<FileStore> reader(new FileStore(MemoryStream(bytes)));
    reader->SetTransform(std::make_unique<DT_ECL>(5, ""));
    reader->SetReadEnd(int64_t(bytes->size()));
    for (size_t i = 0; i < tree.size(); ++i) {
        reader->SeekTo(references[i], Core::MString(tree[i].first.c_str()));
        Bytes back;
        uint8_t piece[65536];
        while (const int n = reader->ReadData(piece, sizeof piece)) back.insert(back.end(), piece, piece + n);
        EXPECT_TRUE(back == tree[i].second) << tree[i].first;
    }
}

namespace {

// A memory file that counts what it took, for a thread other than the
// store's writer to read while the store writes.
class CountingFile final : public MemoryFile {
public:
    using MemoryFile::MemoryFile;
    int64_t Write(const char* buffer, int64_t count) override {
        const int64_t n = MemoryFile::Write(buffer, count);
        written += uint64_t(n);
        return n;
    }
    std::atomic<uint64_t> written = 0;
};

}  // namespace

TEST_F(ArchiveWorkersTest, TheSizeNeverFallsBelowWhatTheStreamHolds) {
    CoreTest::ScopedEnvironment count(kWorkers, "8");
    auto bytes = std::make_shared<Bytes>();
    Core::MReference<CountingFile> file(new CountingFile(bytes));
    Core::MReference<FileStore> store(new FileStore(Core::MReference<Core::IByteStream>(file)));
    store->SetTransform(std::make_unique<DT_ECL>(5, ""));
    const Bytes data = CodecTest::Random(40 * 65536, 5);
    store->AddFile("entry");
    // The chunks are placed and the blocks written on other threads, which
    // may write more between the two readings: the stream is read first.
    for (size_t at = 0; at < data.size(); at += 65536) {
        store->AddData(data.data() + at, 65536);
        const uint64_t held = file->written.load();
        EXPECT_GE(store->GetSize(), held + 65536);
    }
    store->CloseFile();
    store->Flush();
    EXPECT_EQ(store->GetSize(), bytes->size());
    store->Close();
}

namespace {

// A tmpfs of 6 MiB mounted over a folder for the object's life; none when
// the process may not mount (not root, or a container that refuses).
class SmallTmpfs {
public:
    explicit SmallTmpfs(fs::path at) : at_(std::move(at)) {
        fs::create_directories(at_);
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=6m") == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool Mounted() const { return mounted_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

}  // namespace

class ArchiveWorkersFullDisk : public ArchiveWorkersTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ArchiveWorkersFullDisk, EndsTheWriteWithTheWriteFailure) {
    CoreTest::TempFolder folder;
    std::string target = "/dev/full";
    std::optional<SmallTmpfs> disk;
    if (GetParam() == "SmallTmpfs") {
        disk.emplace(fs::path(folder.Path()) / "disk");
        if (!disk->Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        target = (fs::path(folder.Path()) / "disk" / "a.cwa").string();
    }
    CoreTest::ScopedEnvironment count(kWorkers, "8");
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(Core::MPathString(target.c_str()), "cwo");
    std::string failure = kNoFailure;
    for (int i = 0; i < 64 && failure == kNoFailure; ++i) {
        // Incompressible and never equal, so that the blocks need more room
        // than the tmpfs has.
        const Bytes data = CodecTest::Random(1048576, uint32_t(i));
        failure = FailureText([&] {
            Core::MReference<Core::IByteStream> entry =
                archive->OpenStream(Core::MPathString(("f" + std::to_string(i)).c_str()), "cwo");
            for (size_t at = 0; at < data.size();)
                at += size_t(entry->Write(reinterpret_cast<const char*>(data.data() + at), int64_t(data.size() - at)));
            entry->Close();
        });
    }
    if (failure == kNoFailure) failure = FailureText([&] { archive->CloseArchive(); });
    EXPECT_NE(failure.find("46228652"), std::string::npos) << failure;
    EXPECT_NE(failure.find("No space left on device"), std::string::npos) << failure;
}

INSTANTIATE_TEST_SUITE_P(Targets, ArchiveWorkersFullDisk, ::testing::Values("DevFull", "SmallTmpfs"),
                         [](const auto& info) { return info.param; });

namespace {

// What a backup's copy loop leaves on the disk: volume files of at most
// splitSize bytes, and which part of each entry every volume holds.
constexpr int64_t kLowSpace = 5373952;
constexpr size_t kStep = 65536;

// Writes tree into volumes the way the backup's copy loop fills them: each
// file in steps of 65,536 bytes, the archive's size read every tenth step
// and taken from the split size as the free space; once no more than the
// low-space limit is free the volume is full, the file in work ends there
// and the next volume goes on with its rest.
std::vector<fs::path> WriteVolumes(const fs::path& folder, const Tree& tree, int64_t splitSize) {
    std::vector<fs::path> volumes;
    size_t file = 0;
    size_t done = 0;
    while (file < tree.size()) {
        volumes.push_back(folder / ("v" + std::to_string(volumes.size() + 1) + ".cwa"));
        Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
        archive->OpenArchive(Core::MPathString(volumes.back().c_str()), "cwo");
        int64_t freeSpace = splitSize;
        int64_t lastWritten = 0;
        while (file < tree.size() && freeSpace > kLowSpace) {
            const Bytes& content = tree[file].second;
            Core::MReference<Core::IByteStream> entry =
                archive->OpenStream(Core::MPathString(tree[file].first.c_str()), "cwo");
            for (int step = 0; done < content.size() && freeSpace > kLowSpace; ++step) {
                const size_t n = std::min(kStep, content.size() - done);
                done += size_t(entry->Write(reinterpret_cast<const char*>(content.data() + done), int64_t(n)));
                if (step % 10 == 0) {
                    const int64_t written = archive->ArchiveSize();
                    freeSpace -= written - lastWritten;
                    lastWritten = written;
                }
            }
            entry->Close();
            if (done == content.size()) {
                ++file;
                done = 0;
            }
        }
        archive->CloseArchive();
    }
    return volumes;
}

}  // namespace

TEST_F(ArchiveWorkersTest, SplitVolumesKeepWithinTheirSizeAndRestoreTheTree) {
    CoreTest::TempFolder folder;
    Tree tree;
    for (int i = 0; i < 8; ++i) {
        tree.emplace_back("random/r" + std::to_string(i) + ".bin", CodecTest::Random(5 * 1048576 + 999 * size_t(i), uint32_t(i)));
        tree.emplace_back("text/t" + std::to_string(i) + ".log", CodecTest::TextLike(1048576 + 77 * size_t(i), uint32_t(i)));
    }
    tree.emplace_back("empty", Bytes{});
    constexpr int64_t kSplitSize = 24 * 1048576;
    CoreTest::ScopedEnvironment count(kWorkers, "8");
    const std::vector<fs::path> volumes = WriteVolumes(folder.Path(), tree, kSplitSize);
    EXPECT_GE(volumes.size(), 3u);

    std::map<std::string, Bytes> restored;
    for (const fs::path& volume : volumes) {
        EXPECT_LE(int64_t(fs::file_size(volume)), kSplitSize) << volume;
        Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
        archive->OpenArchive(Core::MPathString(volume.c_str()), "r");
        for (const auto& [path, size] : ListFiles(*archive)) {
            const Bytes part = ReadEntry(*archive, path, kStep);
            restored[path].insert(restored[path].end(), part.begin(), part.end());
        }
        archive->CloseArchive();
    }
    EXPECT_EQ(restored.size(), tree.size());
    for (const auto& [path, content] : tree) EXPECT_TRUE(restored[path] == content) << path;
}

TEST_F(ArchiveWorkersTest, AWriterKilledInMidWriteLeavesEveryWholeEntry) {
    CoreTest::TempFolder folder;
    const fs::path scratch(folder.Path());
    Tree tree;
    for (int i = 0; i < 24; ++i) tree.emplace_back("f" + std::to_string(i) + ".log", CodecTest::TextLike(1048576, uint32_t(i)));
    for (const auto& [path, content] : tree) {
        fs::create_directories(scratch / "src");
        std::ofstream(scratch / "src" / path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    const fs::path target = scratch / "a.cwa";
    CoreTest::ScopedEnvironment count(kWorkers, "8");
    Core::Platform::ChildProcess writer = Core::Platform::ChildProcess::Start(
        {std::string(Core::GetAppPath()) + "cwfs", "cp", "-r", "--compression", "9", (scratch / "src").string(),
         "cwa://file://" + target.string()});
    ASSERT_TRUE(writer.Started());
    // Killed once at least two blocks are on the disk.
    std::error_code ignored;
    while (!writer.IsFinished() && (!fs::exists(target) || fs::file_size(target, ignored) < 2 * kBlockSize / 8))
        Core::Platform::SleepMs(2);
    if (writer.IsFinished()) GTEST_SKIP() << "the writer ended before it could be killed";
    ::kill(writer.Pid(), SIGKILL);
    writer.Wait();

    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(Core::MPathString(target.c_str()), "r");
    const std::map<std::string, int64_t> listed = ListFiles(*archive);
    EXPECT_FALSE(listed.empty());
    std::map<std::string, Bytes> contents(tree.begin(), tree.end());
    for (const auto& [path, size] : listed) {
        const std::string name = path.substr(path.rfind('/') + 1);
        ASSERT_EQ(contents.count(name), 1u) << path;
        EXPECT_EQ(ReadEntry(*archive, path), contents[name]) << path;
    }
}
