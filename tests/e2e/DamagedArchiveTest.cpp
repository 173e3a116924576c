// Restores from damaged archives through the staged job program: a flipped
// byte anywhere, an archive cut short, a trailer that no longer leads to the
// index. A restore never hands back wrong or short bytes as a whole file: a
// file it could not restore whole is gone and named in a WARNING line, and
// the run exits 2 (or 1 when it could not read the archive at all).
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

// A source of three files over two blocks of an archive.
std::string MakeSource(const JobWorld& world) {
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    E2E::WriteSampleFile(source + "/sub/b.bin", 5000000, 2);
    E2E::WriteSampleFile(source + "/sub/c.txt", 300000, 3);
    return source;
}

// A source of one large file over the first two blocks, then 200 small
// files in the second block: a block of many entries.
std::string MakeManyFilesSource(const JobWorld& world) {
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a/big.bin", 5000000, 1);
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/b/s%03d.txt", i);
        E2E::WriteSampleFile(source + name, 1000, unsigned(10 + i));
    }
    return source;
}

// Whether a line of log names path: the path whole, not the start of a
// longer name.
bool Names(const std::string& log, const std::string& path) {
    for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, at + 1)) {
        const size_t after = at + path.size();
        if (after == log.size() || std::string_view(":' [\r\n").find(log[after]) != std::string_view::npos) return true;
    }
    return false;
}

// An archive backup of source into "out/backup.cwa", encrypted or not.
JobText ArchiveJob(const JobWorld& world, const std::string& source, bool encrypted) {
    JobText job = E2E::ArchiveBackup(world, source);
    if (!encrypted) {
        job.Set("Settings/Security/SecurityLevel", "None");
        job.Set("Settings/Security/Password", "");
    }
    return job;
}

std::string ReadBytes(const std::string& path) { return CoreTest::ReadFile(path); }

// Where the block that starts at offset ends: header, payload, tail.
size_t BlockEnd(const std::string& archive, size_t offset) {
    const auto* payload = reinterpret_cast<const unsigned char*>(archive.data() + offset + 28);
    return offset + 32 + (payload[0] | payload[1] << 8 | payload[2] << 16 | size_t(payload[3]) << 24) + 24;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A world with a backup of its source made, ready to restore.
struct BackedUpWorld {
    explicit BackedUpWorld(bool encrypted, std::string (*makeSource)(const JobWorld&) = MakeSource)
        : encrypted(encrypted) {
        source = makeSource(world);
        world.WriteJob("daily.xml", ArchiveJob(world, source, encrypted));
        status = world.RunJob({"daily.xml"});
        archive = world.Path("out/backup.cwa");
        pristine = ReadBytes(archive);
        JobText restore = E2E::RestoreFrom(world, "cwa://" + archive, "Alternate Location");
        if (encrypted) restore.Set("Settings/Security/Password", E2E::kArchivePassword);
        world.WriteJob("_restore_daily.xml", restore);
    }

    // Restores the archive as it now stands into a new "rest"; the run's
    // cairnstow.log lines only.
    int Restore(std::string& log) {
        fs::remove_all(world.Path("rest"));
        fs::remove(world.LogDir() + "/cairnstow.log");
        const int result = world.RunJob({"_restore_daily.xml"}, 120000);
        log = world.LogText("cairnstow.log");
        return result;
    }

    // Why the restore of the last run broke the rule: a file is the source's
    // own bytes or it is named in a WARNING line; an exit status of 0 is a
    // whole and identical tree without WARNING.
    std::string Broken(int result, const std::string& log) const {
        const std::string restored = world.Path("rest") + source;
        std::string why;
        if (result == 0) {
            if (!E2E::SameTree(source, restored, why)) return "exit 0 with " + why;
            if (log.find("WARNING(") != std::string::npos) return "exit 0 with a WARNING";
            return "";
        }
        if (result != 1 && result != 2) return "exit " + std::to_string(result);
        if (!fs::exists(world.Path("rest"))) return "";
        for (const auto& entry : fs::recursive_directory_iterator(world.Path("rest"))) {
            if (!entry.is_regular_file()) continue;
            const std::string path = entry.path().string();
            const std::string original = source + "/" + fs::relative(entry.path(), restored).string();
            if (fs::exists(original) && ReadBytes(original) == ReadBytes(path)) continue;
            if (log.find("WARNING(") == std::string::npos || log.find(path) == std::string::npos)
                why += "wrong file without a WARNING naming it: " + path + "; ";
        }
        return why;
    }

    // The source's files that the last restore did not give back whole and
    // that no line of its log names (by the path they were to have).
    std::vector<std::string> LostUnnamed(const std::string& log) const {
        std::vector<std::string> unnamed;
        const std::string restored = world.Path("rest") + source;
        for (const auto& entry : fs::recursive_directory_iterator(source)) {
            if (!entry.is_regular_file()) continue;
            const std::string path = restored + "/" + fs::relative(entry.path(), source).string();
            if (fs::exists(path) && ReadBytes(path) == ReadBytes(entry.path().string())) continue;
            if (!Names(log, path)) unnamed.push_back(path);
        }
        return unnamed;
    }

    // The source's files that the last restore gave back whole.
    size_t RestoredWhole() const {
        size_t whole = 0;
        const std::string restored = world.Path("rest") + source;
        for (const auto& entry : fs::recursive_directory_iterator(source)) {
            const std::string path = restored + "/" + fs::relative(entry.path(), source).string();
            whole += entry.is_regular_file() && fs::exists(path) && ReadBytes(path) == ReadBytes(entry.path().string());
        }
        return whole;
    }

    JobWorld world;
    bool encrypted;
    std::string source;
    std::string archive;
    std::string pristine;
    int status = -1;
};

// The number of flips each case makes, spread evenly over the archive; the
// environment may ask for more ("CAIRNSTOW_TEST_FLIPS") and for one share of
// them ("CAIRNSTOW_TEST_FLIP_SHARE" as "k/n": the flips whose number is k
// modulo n), so that a long check can run in several processes.
int FlipCount() {
    const char* text = std::getenv("CAIRNSTOW_TEST_FLIPS");
    return text != nullptr && std::atoi(text) > 1 ? std::atoi(text) : 12;
}

bool InShare(int flip) {
    const char* text = std::getenv("CAIRNSTOW_TEST_FLIP_SHARE");
    int share = 0;
    int shares = 1;
    if (text == nullptr || std::sscanf(text, "%d/%d", &share, &shares) != 2 || shares < 1) return true;
    return flip % shares == share;
}

}  // namespace

class SingleByteFlip : public ::testing::TestWithParam<bool> {};

TEST_P(SingleByteFlip, NeverRestoresWrongBytesAsAWholeFile) {
    BackedUpWorld backup(GetParam());
    ASSERT_EQ(backup.status, 0) << backup.world.LogText("cairnstow.log");
    const size_t size = backup.pristine.size();
    const int flips = FlipCount();
    int failed = 0, warned = 0, clean = 0;
    size_t unnamed = 0;
    for (int flip = 0; flip < flips; ++flip) {
        if (!InShare(flip)) continue;
        const size_t at = size_t((uint64_t(size) - 1) * uint64_t(flip) / uint64_t(flips - 1));
        std::string damaged = backup.pristine;
        damaged[at] = char(damaged[at] ^ (1 << (flip % 8)));
        WriteBytes(backup.archive, damaged);
        std::string log;
        const int result = backup.Restore(log);
        (result == 0 ? clean : result == 2 ? warned : failed) += 1;
        EXPECT_EQ(backup.Broken(result, log), "") << "byte " << at << " of " << size << ", exit " << result << "\n"
                                                  << log;
        const std::vector<std::string> lost = backup.LostUnnamed(log);
        unnamed += lost.size();
        EXPECT_TRUE(lost.empty()) << "byte " << at << ": lost without a line naming it: " << lost.front() << "\n"
                                  << log;
    }
    std::cout << "exit 0: " << clean << ", exit 2: " << warned << ", exit 1: " << failed
              << ", lost unnamed: " << unnamed << "\n";
}

INSTANTIATE_TEST_SUITE_P(Archives, SingleByteFlip, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Encrypted" : "Plain"; });

// A flipped byte in the archive's index or values blocks, whose data blocks
// are all whole: the index is rebuilt from the blocks and every file comes
// back, with the warning that says so (exit 2). A byte that no reader looks
// at (a block tail's marks and spare words) changes nothing: exit 0.
class SingleByteFlipInIndex : public ::testing::TestWithParam<bool> {};

TEST_P(SingleByteFlipInIndex, RestoresEveryFileFromTheBlocks) {
    BackedUpWorld backup(GetParam());
    ASSERT_EQ(backup.status, 0) << backup.world.LogText("cairnstow.log");
    const std::string& pristine = backup.pristine;
    const auto position = [&](size_t at) {
        uint64_t value = 0;
        for (int i = 7; i >= 0; --i) value = value << 8 | uint8_t(pristine[at + size_t(i)]);
        return size_t(value >> 24);
    };
    // The index is written before the values: both blocks lie between the
    // index block's header and the trailer.
    const size_t first = position(pristine.size() - 16);
    const size_t last = pristine.size() - 32;
    ASSERT_LT(position(pristine.size() - 32), last);
    const int flips = std::max(2, FlipCount() / 3);
    int exits2 = 0, exits0 = 0;
    std::string unread;  // the offsets of those bytes, from the index block's start
    for (int flip = 0; flip < flips; ++flip) {
        if (!InShare(flip)) continue;
        const size_t at = first + size_t(uint64_t(last - 1 - first) * uint64_t(flip) / uint64_t(flips - 1));
        std::string damaged = pristine;
        damaged[at] = char(damaged[at] ^ (1 << (flip % 8)));
        WriteBytes(backup.archive, damaged);
        std::string log;
        const int result = backup.Restore(log);
        exits2 += result == 2;
        exits0 += result == 0;
        if (result == 0) unread.append(" ").append(std::to_string(at - first));
        const bool rebuilt = log.find("Archive index missing or damaged, rebuilt from its blocks") != std::string::npos;
        const bool warned = log.find("WARNING(") != std::string::npos;
        EXPECT_TRUE((result == 2 && rebuilt) || (result == 0 && !warned))
            << "byte " << at << " of " << pristine.size() << ", exit " << result << "\n" << log;
        std::string why;
        EXPECT_TRUE(E2E::SameTree(backup.source, backup.world.Path("rest") + backup.source, why))
            << "byte " << at << ": " << why << "\n" << log;
    }
    std::cout << "index flips: " << exits2 + exits0 << ", exit 2: " << exits2 << ", exit 0 (a byte nobody reads): "
              << exits0 << unread << "\n";
}

INSTANTIATE_TEST_SUITE_P(Archives, SingleByteFlipInIndex, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Encrypted" : "Plain"; });

// A damaged block of many entries: each file it loses is named by a line
// of its own, and the rest comes back.
TEST(DamagedArchive, EveryFileOfADamagedBlockIsNamed) {
    BackedUpWorld backup(false, MakeManyFilesSource);
    ASSERT_EQ(backup.status, 0) << backup.world.LogText("cairnstow.log");
    std::string damaged = backup.pristine;
    const size_t first = BlockEnd(damaged, 0);
    damaged[(first + BlockEnd(damaged, first)) / 2] ^= 0x08;  // inside the small files' block
    WriteBytes(backup.archive, damaged);
    std::string log;
    EXPECT_EQ(backup.Restore(log), 2) << log;
    EXPECT_EQ(backup.Broken(2, log), "");
    const std::vector<std::string> unnamed = backup.LostUnnamed(log);
    EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " lost without a line, " << unnamed.front() << "\n" << log;
    const std::string restored = backup.world.Path("rest") + backup.source;
    EXPECT_TRUE(Names(log, "File not restored: " + restored + "/b/s199.txt")) << log;
    EXPECT_LE(backup.RestoredWhole(), 1u);
}

// The first block holds the backup's location map and the start of one
// large file: only that file is lost. A restore elsewhere goes on without
// the map; one to the original places says it cannot know them and writes
// nothing there.
TEST(DamagedArchive, ADamagedFirstBlockLosesOnlyWhatItHolds) {
    BackedUpWorld backup(false, MakeManyFilesSource);
    ASSERT_EQ(backup.status, 0) << backup.world.LogText("cairnstow.log");
    std::string damaged = backup.pristine;
    damaged[BlockEnd(damaged, 0) / 2] ^= 0x20;
    WriteBytes(backup.archive, damaged);
    const std::string mapLost = "Location map of the backup unreadable";

    std::string log;
    EXPECT_EQ(backup.Restore(log), 2) << log;
    EXPECT_NE(log.find(mapLost), std::string::npos) << log;
    const std::string restored = backup.world.Path("rest") + backup.source;
    EXPECT_TRUE(Names(log, "File not restored: " + restored + "/a/big.bin")) << log;
    EXPECT_FALSE(fs::exists(restored + "/a/big.bin"));
    EXPECT_EQ(backup.RestoredWhole(), 200u) << log;
    EXPECT_EQ(backup.Broken(2, log), "");

    // To the original places, from which the source went away.
    fs::rename(backup.source, backup.world.Path("kept"));
    backup.world.WriteJob("_restore_original.xml",
                          E2E::RestoreFrom(backup.world, "cwa://" + backup.archive, "Original Location"));
    fs::remove(backup.world.LogDir() + "/cairnstow.log");
    EXPECT_EQ(backup.world.RunJob({"_restore_original.xml"}, 120000), 2);
    log = backup.world.LogText("cairnstow.log");
    EXPECT_NE(log.find(mapLost), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(backup.source)) << log;
    EXPECT_TRUE(Names(log, backup.source + "/b/s000.txt")) << log;
}

TEST(DamagedArchive, ACutArchiveRestoresWhatItHoldsAndSaysEntriesMayBeMissing) {
    BackedUpWorld backup(false);
    ASSERT_EQ(backup.status, 0) << backup.world.LogText("cairnstow.log");
    // Cut inside the second block, which holds the end of the large file:
    // the small file of the first block stays whole, the others are lost.
    const size_t first = BlockEnd(backup.pristine, 0);
    ASSERT_LT(BlockEnd(backup.pristine, first), backup.pristine.size());
    WriteBytes(backup.archive, backup.pristine.substr(0, (first + BlockEnd(backup.pristine, first)) / 2));
    std::string log;
    const int result = backup.Restore(log);
    EXPECT_EQ(result, 2) << log;
    EXPECT_NE(log.find("WARNING(500): Archive index missing or damaged, rebuilt from its blocks (entries may be "
                       "missing): cwa://" + backup.archive),
              std::string::npos)
        << log;
    EXPECT_EQ(backup.Broken(result, log), "");
    EXPECT_EQ(ReadBytes(backup.world.Path("rest") + backup.source + "/a.txt"), ReadBytes(backup.source + "/a.txt"));
}

TEST(DamagedArchive, AFlippedIndexPositionRestoresEverythingFromTheBlocksWithAWarning) {
    BackedUpWorld backup(true);
    ASSERT_EQ(backup.status, 0) << backup.world.LogText("cairnstow.log");
    std::string damaged = backup.pristine;
    damaged[damaged.size() - 16 + 4] ^= 0x01;  // the trailer's index position: its block offset
    WriteBytes(backup.archive, damaged);
    std::string log;
    EXPECT_EQ(backup.Restore(log), 2) << log;
    EXPECT_NE(log.find("Archive index missing or damaged, rebuilt from its blocks"), std::string::npos) << log;
    std::string why;
    EXPECT_TRUE(E2E::SameTree(backup.source, backup.world.Path("rest") + backup.source, why)) << why;
}

TEST(DamagedArchive, AnIntactArchiveRestoresWithoutWarning) {
    BackedUpWorld backup(false);
    ASSERT_EQ(backup.status, 0) << backup.world.LogText("cairnstow.log");
    std::string log;
    EXPECT_EQ(backup.Restore(log), 0) << log;
    EXPECT_EQ(backup.Broken(0, log), "");
}

TEST(DamagedArchive, ADamagedFileKeepsNoPartOfItAndTheRestGoesOn) {
    BackedUpWorld backup(false);
    ASSERT_EQ(backup.status, 0) << backup.world.LogText("cairnstow.log");
    // A byte inside the second block, which holds the rest of b.bin.
    std::string damaged = backup.pristine;
    const size_t first = BlockEnd(damaged, 0);
    damaged[(first + BlockEnd(damaged, first)) / 2] ^= 0x04;
    WriteBytes(backup.archive, damaged);
    std::string log;
    EXPECT_EQ(backup.Restore(log), 2) << log;
    const std::string restored = backup.world.Path("rest") + backup.source;
    EXPECT_FALSE(fs::exists(restored + "/sub/b.bin"));
    EXPECT_NE(log.find("WARNING(500): 16482093,File not restored: " + restored + "/sub/b.bin"), std::string::npos)
        << log;
    EXPECT_EQ(ReadBytes(restored + "/a.txt"), ReadBytes(backup.source + "/a.txt"));
    EXPECT_EQ(backup.Broken(2, log), "");
}

// Replace "All" over older copies: a damaged entry leaves the older copy
// whole, beside nothing of its own, while an intact one still replaces it.
TEST(DamagedArchive, AnOlderFileThatADamagedEntryWouldReplaceKeepsItsBytes) {
    BackedUpWorld backup(false);
    ASSERT_EQ(backup.status, 0) << backup.world.LogText("cairnstow.log");
    JobText restore = E2E::RestoreFrom(backup.world, "cwa://" + backup.archive, "Alternate Location");
    restore.Set("Targets/001/Replace", "All");
    backup.world.WriteJob("_restore_daily.xml", restore);
    std::string damaged = backup.pristine;
    const size_t first = BlockEnd(damaged, 0);
    damaged[(first + BlockEnd(damaged, first)) / 2] ^= 0x04;  // inside the rest of b.bin
    const std::string restored = backup.world.Path("rest") + backup.source;

    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "intact archive" : "damaged entry");
        WriteBytes(backup.archive, whole ? backup.pristine : damaged);
        fs::remove_all(backup.world.Path("rest"));
        fs::remove(backup.world.LogDir() + "/cairnstow.log");
        fs::create_directories(restored + "/sub");
        WriteBytes(restored + "/sub/b.bin", "the older copy of b\n");
        WriteBytes(restored + "/a.txt", "the older copy of a\n");
        ::chmod((restored + "/sub/b.bin").c_str(), 0640);

        const int result = backup.world.RunJob({"_restore_daily.xml"}, 120000);
        const std::string log = backup.world.LogText("cairnstow.log");
        EXPECT_EQ(result, whole ? 0 : 2) << log;
        EXPECT_EQ(ReadBytes(restored + "/a.txt"), ReadBytes(backup.source + "/a.txt"));
        EXPECT_EQ(ReadBytes(restored + "/sub/b.bin"),
                  whole ? ReadBytes(backup.source + "/sub/b.bin") : std::string("the older copy of b\n"));
        struct stat state {};
        ASSERT_EQ(::stat((restored + "/sub/b.bin").c_str(), &state), 0);
        EXPECT_EQ(state.st_mode & 0777, 0640u) << "a replaced file keeps its mode";
        const bool warned =
            log.find("WARNING(500): 16482093,File not restored: " + restored + "/sub/b.bin") != std::string::npos;
        EXPECT_EQ(warned, !whole) << log;
        // Nothing of the run is left beside the files it replaced (c.txt
        // shares the damaged block).
        for (const auto& entry : fs::recursive_directory_iterator(backup.world.Path("rest"))) {
            if (!entry.is_regular_file()) continue;
            EXPECT_TRUE(fs::exists(backup.source + "/" + fs::relative(entry.path(), restored).string()))
                << entry.path();
        }
    }
}

TEST(ArchiveFile, AnEncryptedArchiveIsMadeForItsOwnerOnly) {
    for (const bool encrypted : {false, true}) {
        JobWorld world;
        const std::string source = world.Path("src");
        E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
        world.WriteJob("daily.xml", ArchiveJob(world, source, encrypted));
        ::umask(022);
        ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
        struct stat state {};
        ASSERT_EQ(::stat(world.Path("out/backup.cwa").c_str(), &state), 0);
        EXPECT_EQ(state.st_mode & 0777, encrypted ? 0600u : 0644u) << encrypted;
    }
}

TEST(DamagedArchive, AnEncryptedArchiveWithoutItsPasswordSaysSo) {
    BackedUpWorld backup(true);
    ASSERT_EQ(backup.status, 0) << backup.world.LogText("cairnstow.log");
    backup.world.WriteJob("_restore_daily.xml",
                          E2E::RestoreFrom(backup.world, "cwa://" + backup.archive, "Alternate Location"));
    std::string output;
    EXPECT_EQ(backup.world.RunJob({"_restore_daily.xml"}, output, 120000), 1);
    const std::string log = backup.world.LogText("cairnstow.log");
    EXPECT_NE(log.find("Archive password missing or incorrect"), std::string::npos) << log;
    EXPECT_NE(output.find("Archive password missing or incorrect"), std::string::npos) << output;
    EXPECT_EQ(log.find("Read block failed"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(backup.world.Path("rest") + backup.source + "/a.txt"));
}

// A restore killed while it writes a file beside the older one it replaces
// leaves that hidden file; the next run that writes into the folder removes
// it, and nothing else of that form of name.
TEST(RestoreTemporary, AKilledRestoresHiddenFileGoesWithTheNextRun) {
    JobWorld world;
    // The run marks the files it writes so with a user attribute.
    WriteBytes(world.Path("probe"), "");
    if (::setxattr(world.Path("probe").c_str(), "user.cairnstow.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the file system of the scratch folder keeps no user attributes";
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/big.bin", 24000000, 1);
    E2E::WriteSampleFile(source + "/small.txt", 1000, 2);
    world.WriteJob("daily.xml", ArchiveJob(world, source, false));
    ASSERT_EQ(world.RunJob({"daily.xml"}, 180000), 0) << world.LogText("cairnstow.log");
    JobText restore = E2E::RestoreFrom(world, "cwa://" + world.Path("out/backup.cwa"), "Alternate Location");
    restore.Set("Targets/001/Replace", "All");
    world.WriteJob("_restore_daily.xml", restore);
    const std::string restored = world.Path("rest") + source;
    fs::create_directories(restored);
    WriteBytes(restored + "/big.bin", "the older copy\n");
    WriteBytes(restored + "/small.txt", "the older copy\n");
    // A user's own files of the same form of name: never touched.
    WriteBytes(restored + "/.small.txt.backup", "mine\n");
    WriteBytes(restored + "/.other.txt.Ab12Cd", "mine\n");

    const auto hidden = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(restored)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".big.bin.") && name.size() == std::string(".big.bin.").size() + 6)
                names.push_back(name);
        }
        return names;
    };
    Core::Platform::ChildProcess run = world.StartJob({"_restore_daily.xml"});
    ASSERT_TRUE(E2E::WaitUntil([&] { return !hidden().empty() || run.IsFinished(); }, 120000));
    ASSERT_FALSE(run.IsFinished()) << "the restore ended before its file could be caught half-written";
    ::kill(run.Pid(), SIGKILL);
    run.Wait();
    ASSERT_EQ(hidden().size(), 1u);
    ASSERT_TRUE(world.WaitForJobsToEnd());

    EXPECT_EQ(world.RunJob({"_restore_daily.xml"}, 180000), 0) << world.LogText("cairnstow.log");
    EXPECT_TRUE(hidden().empty());
    EXPECT_EQ(ReadBytes(restored + "/big.bin"), ReadBytes(source + "/big.bin"));
    EXPECT_EQ(ReadBytes(restored + "/.small.txt.backup"), "mine\n");
    EXPECT_EQ(ReadBytes(restored + "/.other.txt.Ab12Cd"), "mine\n");
    char left[4];
    EXPECT_LT(::getxattr((restored + "/big.bin").c_str(), "user.cairnstow.replacing", left, sizeof left), 0)
        << "the file put in place keeps no mark";
}
