// Backups that meet something amiss, through the staged job program: a
// target inside its source, a source that is not there, branches the job
// leaves out, a job without targets, and the root folder as a target.
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>


#include <filesystem>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

// The number of lines of cairnstow.log that hold part.
int CountLogged(const JobWorld& world, const std::string& part) {
    int count = 0;
    // Each search starts one line past the last hit, so a line that holds part twice still counts
    // once; a negative index means no further line and ends the loop.
    for (int at = world.LogLine("cairnstow.log", part); at >= 0; at = world.LogLine("cairnstow.log", part, at + 1))
        ++count;
    return count;
}

struct TargetFormat {
    const char* name;
    bool archive;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TargetFormat; without it a failing case would print the struct as raw bytes.
void PrintTo(const TargetFormat& format, std::ostream* out) { *out << format.name; }

class TargetInsideSource : public ::testing::TestWithParam<TargetFormat> {};

}  // namespace

// The target folder lies in the very tree that is backed up, so a run that walked into it would
// copy its own output. Both formats must skip that folder, say so once and still finish, with exit
// 2 for the warning.
TEST_P(TargetInsideSource, IsPassedOverWithOneWarningAndTheRestIsCopied) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    E2E::WriteSampleFile(source + "/sub/b.txt", 70000, 2);
    const std::string target = source + "/out";
    JobText job = GetParam().archive ? E2E::ArchiveBackup(world, source) : E2E::PlainBackup(world, source);
    job.Set("Targets/001/Location", "file://" + target);
    world.WriteJob("daily.xml", job);

    ASSERT_EQ(world.RunJob({"daily.xml"}, 60000), 2) << world.LogText("cairnstow.log");
    // The full text with its path is counted here and every warning of the run below; both being 1
    // means this warning came once and no other came with it.
    EXPECT_EQ(CountLogged(world, "BACKUP WARNING(500): Target inside the source passed over: " + target), 1)
        << world.LogText("cairnstow.log");
    EXPECT_EQ(CountLogged(world, "WARNING("), 1) << world.LogText("cairnstow.log");
    // The two are a.txt and sub/b.txt; a file picked up from the target folder would raise the
    // number.
    EXPECT_GE(world.LogLine("cairnstow.log", "  Files: 2  Time: "), 0) << world.LogText("cairnstow.log");
    if (!GetParam().archive) {
        // A plain copy keeps the full source path below the target: with a source /w/src the file
        // lands in /w/src/out/w/src/sub/b.txt. A copy of the target itself would be
        // /w/src/out/w/src/out, which is target + target.
        EXPECT_EQ(CoreTest::ReadFile(target + source + "/sub/b.txt"), CoreTest::ReadFile(source + "/sub/b.txt"));
        EXPECT_FALSE(fs::exists(target + target)) << "the target holds no copy of itself";
    }
}

// The lambda's text becomes the end of the test's name, so each name must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(BothFormats, TargetInsideSource,
                         ::testing::Values(TargetFormat{"PlainFolder", false}, TargetFormat{"Archive", true}),
                         [](const ::testing::TestParamInfo<TargetFormat>& info) { return std::string(info.param.name); });

TEST(BackupFault, AMissingSourceFailsTheRunAndAnEmptyOneOnlyWarns) {
    JobWorld world;
    const std::string missing = world.Path("gone");
    world.WriteJob("daily.xml", E2E::PlainBackup(world, missing));
    // Read after the job is written and before it runs, so that the comparison below shows any
    // change the failed run made to the job file.
    const std::string before = world.JobFile("daily.xml");
    EXPECT_EQ(world.RunJob({"daily.xml"}), 1) << world.LogText("cairnstow.log");
    const int error = world.LogLine("cairnstow.log", "BACKUP ERROR(987): Error: ");
    ASSERT_GE(error, 0) << world.LogText("cairnstow.log");
    EXPECT_NE(world.Log("cairnstow.log")[error].find("Unable to open source: " + missing), std::string::npos)
        << world.Log("cairnstow.log")[error];
    // Searched from the error line on, so the closing status must follow the error.
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(366): Backup Failed", error), 0);
    // This has to be checked before the second job runs: that one completes and writes STATUS(266)
    // to the same log.
    EXPECT_LT(world.LogLine("cairnstow.log", "STATUS(266)"), 0);
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Failed");
    EXPECT_EQ(world.JobFile("daily.xml"), before) << "no LastRun";

    const std::string empty = world.Path("empty");
    fs::create_directories(empty);
    // A target of its own: the failed run's target metadata is no backup,
    // but a run of nothing never takes the place of what a target holds.
    JobText other = E2E::PlainBackup(world, empty, "other");
    other.Set("Targets/001/Location", "file://" + world.Path("out2"));
    world.WriteJob("other.xml", other);
    EXPECT_EQ(world.RunJob({"other.xml"}), 0) << world.LogText("cairnstow.log");
    // The log still holds the lines of the failed job, so the job name is part of the searched
    // text.
    EXPECT_GE(world.LogLine("cairnstow.log", ",other,BACKUP WARNING(572): No Files Selected"), 0);
    EXPECT_GE(world.LogLine("cairnstow.log", ",other,BACKUP STATUS(266): Backup Completed"), 0);
    EXPECT_NE(world.JobFile("other.xml").find("LastRun"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(world.Path("out2") + empty)) << "a selected empty folder is kept";
}

TEST(BackupFault, BranchesLeftOutLeaveNoFolderBehind) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/keep/a.txt", 100, 1);
    E2E::WriteSampleFile(source + "/skip/b.txt", 100, 2);
    E2E::WriteSampleFile(source + "/skip/sub/c.txt", 100, 3);
    E2E::WriteSampleFile(source + "/music/m.mp3", 100, 4);
    E2E::WriteSampleFile(source + "/keep/music/n.mp3", 100, 5);
    // Empty in the source itself, unlike the music folders, which only end up without files
    // because of the filter; this one must be kept.
    fs::create_directories(source + "/empty");
    JobText job = E2E::PlainBackup(world, source);
    // Two ways to leave files out: this one drops a whole branch by path, the next one drops mp3
    // files wherever they are, which leaves /music and /keep/music with nothing to hold.
    job.Exclude(source + "/skip");
    job.Set("Settings/Backup/Exclude", "mp3");
    world.WriteJob("daily.xml", job);
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");

    const std::string copy = world.Path("out") + source;
    EXPECT_EQ(CoreTest::ReadFile(copy + "/keep/a.txt"), CoreTest::ReadFile(source + "/keep/a.txt"));
    EXPECT_TRUE(fs::is_directory(copy + "/empty"));
    for (const char* gone : {"/skip", "/music", "/keep/music"}) EXPECT_FALSE(fs::exists(copy + gone)) << gone;
}

TEST(BackupFault, ARaisedTextCarriesNoStaleSystemText) {
    JobWorld world;
    E2E::WriteSampleFile(world.Path("src/a.txt"), 100, 1);
    // Built bare instead of by a backup helper, so that the job has a source but no target.
    JobText job("daily");
    job.Include(world.Path("src"));
    world.WriteJob("daily.xml", job);
    EXPECT_EQ(world.RunJob({"daily.xml"}), 1);
    const int error = world.LogLine("cairnstow.log", "BACKUP ERROR(987): Error: ");
    ASSERT_GE(error, 0) << world.LogText("cairnstow.log");
    const std::string line = world.Log("cairnstow.log")[error];
    EXPECT_NE(line.find("71786780,Targets not found"), std::string::npos) << line;
    // A comma and a space after the message would mean that more text was appended to it.
    EXPECT_EQ(line.find("Targets not found, "), std::string::npos) << line;
}

// The root folder as a target: the run is stopped by its before-command,
// which records the backup file it was handed, before anything is written.
struct RootTarget {
    const char* name;
    const char* file;     // "Targets/001/File", or none
    const char* written;  // the target text of the Started line and %BACKUP_FILE%
};

void PrintTo(const RootTarget& root, std::ostream* out) { *out << root.name; }

class RootFolderTarget : public ::testing::TestWithParam<RootTarget> {};

TEST_P(RootFolderTarget, KeepsItsPathInTheStartedLineAndTheBackupFile) {
    JobWorld world;
    E2E::WriteSampleFile(world.Path("src/a.txt"), 100, 1);
    JobText job = E2E::PlainBackup(world, world.Path("src"));
    job.Set("Targets/001/Location", "file:///");
    if (GetParam().file != nullptr) job.Set("Targets/001/File", GetParam().file);
    job.Set("Settings/Actions/ExecBeforeBackup", "\"stop.cmd %BACKUP_FILE%;;min_time=0\"");
    // The path is recorded before the signal goes out, so the file is there once the run has
    // stopped. $PPID is the process that started the script, so the script must be started by the
    // job program itself for the signal to reach it.
    world.WriteScript("stop.cmd", "#!/bin/sh\necho \"$1\" > \"" + world.Path("file.txt") + "\"\nkill -TERM $PPID\n");
    world.WriteJob("daily.xml", job);

    EXPECT_EQ(world.RunJob({"daily.xml"}), 1) << world.LogText("cairnstow.log");
    // The closing bracket pins the end of the path: "To: /]" matches neither "To: /set.cwa]" nor a
    // doubled slash.
    EXPECT_GE(world.LogLine("cairnstow.log", std::string("To: ") + GetParam().written + "]"), 0)
        << world.LogText("cairnstow.log");
    // The added newline is the one echo writes.
    EXPECT_EQ(CoreTest::ReadFile(world.Path("file.txt")), std::string(GetParam().written) + "\n");
    EXPECT_GE(world.LogLine("cairnstow.log", "WARNING(550): Job Cancelled by User"), 0);
}

INSTANTIATE_TEST_SUITE_P(Root, RootFolderTarget,
                         ::testing::Values(RootTarget{"Alone", nullptr, "/"}, RootTarget{"WithAFile", "set.cwa", "/set.cwa"}),
                         [](const ::testing::TestParamInfo<RootTarget>& info) { return std::string(info.param.name); });

TEST(BackupFault, AnArchiveWhoseDiskFillsFailsAtTheWriteAsAPlainCopyDoes) {
    JobWorld world;
    const std::string target = world.Path("out");
    // The folder must exist first, as it is the mount point.
    fs::create_directories(target);
    if (!E2E::MountSmallDisk(target, 48))
        GTEST_SKIP() << "a small tmpfs of its own needs root";
    const std::string source = world.Path("src");
    // 16 files of 4 MiB make 64 MiB of source.
    for (int i = 0; i < 16; ++i) E2E::WriteSampleFile(source + "/f" + std::to_string(i), 4 << 20, i);
    JobText job = E2E::ArchiveBackup(world, source);
    // Without compression the archive grows about as fast as the source is read, so its size does
    // not depend on how well the sample data packs.
    job.Set("Settings/Compression/CompressionLevel", "None");
    job.Set("Settings/Security/SecurityLevel", "None");

    const E2E::FilledDiskRun run = E2E::RunWhileTheDiskFills(world, job, target);
    // The exit code and the log lines below tell something about a full disk only if the run was
    // caught copying and then ended by itself.
    ASSERT_TRUE(run.copying);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_GE(world.LogLine("cairnstow.log", "ERROR(763): Unable to write to target location"), 0)
        << world.LogText("cairnstow.log");
    // ERROR(987) is the line that a missing source or missing targets give in the tests above; a
    // full disk must be reported as a failed write to the target instead.
    EXPECT_LT(world.LogLine("cairnstow.log", "ERROR(987)"), 0) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(366): Backup Failed"), 0);
}
