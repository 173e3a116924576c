// A plain-copy backup run again: what changed in the source since the last
// run is copied anew (only that), and a file that a full disk cuts short
// never stands under its name.
#include "JobWorld.h"
#include "ProgramRun.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;
using E2E::ProgramRun;

namespace {

// Sets the last-write time of path to seconds after (or before) its own.
void ShiftWriteTime(const std::string& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

// Every entry below folder whose name is hidden (a file written beside the
// one it replaces that stayed behind).
std::vector<std::string> HiddenEntries(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".")) found.push_back(entry.path().string());
    return found;
}

// The "Copied: " figure of the run's last Completed line.
std::string CopiedFigure(const JobWorld& world) {
    const std::vector<std::string> lines = world.Log("cairnstow.log");
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const size_t at = line->find("Backup Completed [Copied: ");
        if (at == std::string::npos) continue;
        const size_t from = at + std::string("Backup Completed [Copied: ").size();
        return line->substr(from, line->find("  Files:", from) - from);
    }
    return "(no Completed line)";
}

struct Change {
    const char* name;
    bool incremental;
    // Changes the file at path; the source after it differs from the copy.
    void (*apply)(const std::string& path);
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class PlainCopyRerun : public ::testing::TestWithParam<Change> {};

}  // namespace

TEST_P(PlainCopyRerun, CopiesWhatChangedAndNothingElse) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/changed.txt", 3000, 1);
    E2E::WriteSampleFile(source + "/sub/kept.txt", 5000, 2);
    JobText job = E2E::PlainBackup(world, source);
    if (GetParam().incremental) job.Set("Settings/Backup/BackupType", "Incremental");
    world.WriteJob("daily.xml", job);
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    const std::string copy = world.Path("out") + source;
    const auto keptTime = fs::last_write_time(copy + "/sub/kept.txt");

    GetParam().apply(source + "/changed.txt");
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    EXPECT_EQ(CoreTest::ReadFile(copy + "/changed.txt"), CoreTest::ReadFile(source + "/changed.txt"))
        << "the copy kept the old bytes";
    // The copy carries its source's time, to the 100 ns that file times keep.
    const auto skew = fs::last_write_time(copy + "/changed.txt") - fs::last_write_time(source + "/changed.txt");
    EXPECT_LT(std::chrono::abs(skew), std::chrono::microseconds(1));
    EXPECT_EQ(fs::last_write_time(copy + "/sub/kept.txt"), keptTime) << "an unchanged file was copied again";
    EXPECT_TRUE(HiddenEntries(world.Path("out")).empty()) << HiddenEntries(world.Path("out")).front();

    // Nothing changed since: nothing is copied.
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    EXPECT_EQ(CopiedFigure(world), "0 KB") << world.LogText("cairnstow.log");
    std::string why;
    EXPECT_TRUE(E2E::SameTree(source, copy, why)) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PlainCopyRerun,
    ::testing::Values(
        Change{"NewBytesSameSize", false,
               [](const std::string& path) {
                   E2E::WriteSampleFile(path, 3000, 9);
                   ShiftWriteTime(path, 5);
               }},
        Change{"OlderVersionPutBack", false,
               [](const std::string& path) {
                   E2E::WriteSampleFile(path, 3000, 9);
                   ShiftWriteTime(path, -3600);
               }},
        Change{"Grown", false, [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }},
        Change{"NewBytesIncremental", true,
               [](const std::string& path) {
                   E2E::WriteSampleFile(path, 3000, 9);
                   ShiftWriteTime(path, 5);
               }}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST(PlainCopyFullDisk, AFileCutByTheFullDiskNeverTakesItsNameAndTheNextRunCopiesIt) {
    JobWorld world;
    const std::string target = world.Path("out");
    if (!E2E::MountSmallDisk(target, 24)) GTEST_SKIP() << "a small tmpfs of its own needs root";
    struct Unmount {
        std::string folder;
        ~Unmount() { E2E::UnmountSmallDisk(folder); }
    } unmount{target};
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/small.txt", 2000, 1);
    JobText job = E2E::PlainBackup(world, source);
    world.WriteJob("daily.xml", job);
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");

    // Run 2 finds room when it starts; by its first write only 5 MB are left
    // for a file of 12 MB.
    E2E::WriteSampleFile(source + "/big.bin", 12 << 20, 2);
    E2E::PauseBeforeTheFirstFile(world, job, "daily");
    world.WriteJob("daily.xml", job);
    Core::Platform::ChildProcess run = world.StartJob({"daily.xml"});
    ASSERT_TRUE(E2E::WaitUntil([&] { return world.StatusValue("daily.status", "CurrentTask") == "Copying Files"; }));
    ASSERT_TRUE(E2E::WaitUntil([&] { return !fs::exists(world.JobDir() + "/daily.action"); }));
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(target.c_str(), &disk), 0);
    const uint64_t room = uint64_t(disk.f_bavail) * disk.f_frsize;
    ASSERT_GT(room, uint64_t(6) << 20);
    {
        std::ofstream filler(target + "/filler", std::ios::binary);
        const std::string block(room - (uint64_t(5) << 20), 'z');
        filler << block;
    }
    world.WriteSideFile("daily.action", "Action=Continue\r\n");
    const bool ended = run.WaitFor(60000);
    if (!ended) {
        ::kill(run.Pid(), SIGKILL);
        run.Wait();
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_GE(world.LogLine("cairnstow.log", "ERROR(763): Unable to write to target location: No space left on device"), 0)
        << world.LogText("cairnstow.log");
    const std::string copy = target + source;
    EXPECT_FALSE(fs::exists(copy + "/big.bin")) << "a cut file under its name: " << fs::file_size(copy + "/big.bin");
    EXPECT_TRUE(HiddenEntries(target).empty()) << HiddenEntries(target).front();
    EXPECT_EQ(CoreTest::ReadFile(copy + "/small.txt"), CoreTest::ReadFile(source + "/small.txt"));

    // With room again the next run copies it whole.
    fs::remove(target + "/filler");
    world.WriteJob("daily.xml", E2E::PlainBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    EXPECT_EQ(CoreTest::ReadFile(copy + "/big.bin"), CoreTest::ReadFile(source + "/big.bin"));
    EXPECT_TRUE(HiddenEntries(target).empty()) << HiddenEntries(target).front();
}

namespace {

// The small disk mounted on folder, unmounted when it goes.
struct SmallDisk {
    std::string folder;
    bool mounted;
    SmallDisk(std::string at, int megabytes) : folder(std::move(at)), mounted(E2E::MountSmallDisk(folder, megabytes)) {}
    ~SmallDisk() {
        if (mounted) E2E::UnmountSmallDisk(folder);
    }
};

}  // namespace

// A fixed disk takes no new medium: a next volume on it that has no more
// room than the one before would end the same way, for ever.
TEST(PlainCopyFullDisk, ARerunWhoseNextFileDoesNotFitFailsWithTheReasonAndLeavesNoCutFile) {
    JobWorld world;
    const std::string target = world.Path("out");
    const SmallDisk disk(target, 40);
    if (!disk.mounted) GTEST_SKIP() << "a small tmpfs of its own needs root";
    // An unanswered question ends the run within a minute, not an hour.
    std::ofstream(world.DataDir() + "/cairnstow.ini", std::ios::app) << "job/timeout=60\r\n";
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/small.txt", 2000, 1);
    world.WriteJob("daily.xml", E2E::PlainBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");

    // Others' files leave about 34 MB: two of three 11 MB files fit.
    E2E::WriteSampleFile(target + "/others.bin", 6 << 20, 9);
    const std::vector<std::string> big{"a.bin", "b.bin", "c.bin"};
    for (size_t i = 0; i < big.size(); ++i) E2E::WriteSampleFile(source + "/" + big[i], 11 << 20, 2 + i);
    Core::Platform::ChildProcess run = world.StartJob({"daily.xml"});
    const bool ended = run.WaitFor(120000);
    if (!ended) {
        ::kill(run.Pid(), SIGKILL);
        run.Wait();
    }
    ASSERT_TRUE(ended) << "still running after two minutes; backup.log holds " << world.LogText("backup.log").size()
                       << " bytes";
    EXPECT_EQ(run.ExitCode(), 1) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "ERROR(763): Unable to write to target location: No space left on device"), 0)
        << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(366): Backup Failed"), 0) << world.LogText("cairnstow.log");
    const std::string copy = target + source;
    int whole = 0;
    for (const std::string& name : big) {
        if (!fs::exists(copy + "/" + name)) continue;
        EXPECT_EQ(fs::file_size(copy + "/" + name), size_t(11) << 20) << "a cut file under its name: " << name;
        whole += CoreTest::ReadFile(copy + "/" + name) == CoreTest::ReadFile(source + "/" + name) ? 1 : 0;
    }
    EXPECT_EQ(whole, 2) << "the two files that fit";
    EXPECT_TRUE(HiddenEntries(target).empty()) << HiddenEntries(target).front();
    EXPECT_EQ(CoreTest::ReadFile(copy + "/small.txt"), CoreTest::ReadFile(source + "/small.txt"));

    // With the others' files gone the next run copies the rest.
    fs::remove(target + "/others.bin");
    ASSERT_EQ(world.RunJob({"daily.xml"}, 120000), 0) << world.LogText("cairnstow.log");
    std::string why;
    EXPECT_TRUE(E2E::SameTree(source, copy, why)) << why;
}

// The question for room waits on the job's request and action files, which a
// person at a terminal does not see: the terminal is told, with the answer.
TEST(PlainCopyFullDisk, OnATerminalTheQuestionForRoomSaysHowToAnswerItAndTheAnswerGoesOn) {
    JobWorld world;
    const std::string target = world.Path("out");
    const SmallDisk disk(target, 16);
    if (!disk.mounted) GTEST_SKIP() << "a small tmpfs of its own needs root";
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 3000, 1);
    E2E::WriteSampleFile(target + "/others.bin", 12 << 20, 9);
    world.WriteJob("daily.xml", E2E::PlainBackup(world, source));
    ProgramRun run("cwjob", {"daily.xml"}, ProgramRun::ErrorTo::Terminal, 200);
    const std::string answer = "printf 'Action=Continue\\r\\n' > '" + world.JobDir() + "/daily.action'";
    const bool asked = run.WaitForError([&](const std::string& error) { return error.find(answer) != std::string::npos; });
    const std::string error = run.Error();
    fs::remove(target + "/others.bin");
    world.WriteSideFile("daily.action", "Action=Continue\r\n");
    const int status = run.Wait();
    ASSERT_TRUE(asked) << error;
    EXPECT_NE(error.find("cwjob: Next Volume. Out of space. Free some space on " + target + " to continue"),
              std::string::npos)
        << error;
    EXPECT_EQ(status, 0) << run.Error() << world.LogText("cairnstow.log");
    EXPECT_EQ(CoreTest::ReadFile(target + source + "/a.txt"), CoreTest::ReadFile(source + "/a.txt"));
}
