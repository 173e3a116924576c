// Backups, restores and verify runs from start to end through the staged
// job program: what lands in the target, the logs, the status file and the
// job's records, and the exit status a script reads.
#include "JobWorld.h"

#include "String/StringList.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

// A source of three files in a world.
std::string MakeSource(const JobWorld& world) {
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    E2E::WriteSampleFile(source + "/sub dir/b.bin", 200000, 2);
    E2E::WriteSampleFile(source + "/sub dir/ünï.txt", 10, 3);
    return source;
}

// The archive mark a file holds ("" for none), and whether it names the
// file as it is now (its bit is then clear).
std::string ArchiveMark(const std::string& path) {
    char value[64];
    const ssize_t length = ::getxattr(path.c_str(), "user.cairnstow.archived", value, sizeof value);
    return length > 0 ? std::string(value, size_t(length)) : std::string();
}
bool BitClear(const std::string& path) {
    struct stat state {};
    if (::stat(path.c_str(), &state) != 0) return false;
    return ArchiveMark(path) == std::to_string(state.st_mtim.tv_sec) + "." + std::to_string(state.st_mtim.tv_nsec) +
                                    " " + std::to_string(state.st_size);
}
// When the file's inode last changed: an attribute written again moves it.
timespec Changed(const std::string& path) {
    struct stat state {};
    ::stat(path.c_str(), &state);
    return state.st_ctim;
}

// Whether the lines of a log hold the parts in this order.
bool InOrder(const JobWorld& world, const std::string& log, const std::vector<std::string>& parts) {
    int at = 0;
    for (const std::string& part : parts) {
        at = world.LogLine(log, part, at);
        if (at < 0) return false;
        ++at;
    }
    return true;
}

// Every file below folder that holds text.
// The job files themselves, and their copies, keep the scrambled password.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && extension != ".xml" && extension != ".tmp" &&
            CoreTest::ReadFile(entry.path().string()).find(text) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

}  // namespace

TEST(JobRun, PlainCopyBackupCopiesTheSourceAndRecordsTheRun) {
    JobWorld world;
    const std::string source = MakeSource(world);
    world.WriteJob("daily.xml", E2E::PlainBackup(world, source));

    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");

    std::string why;
    EXPECT_TRUE(E2E::SameTree(source, world.Path("out") + source, why)) << why;
    EXPECT_EQ(CoreTest::ReadFile(world.Path("out/cw20_a9f8002ac1372211/info.ini")),
              std::string("split_part=1\r\nsplit_last=1\r\ncontinue_pos=0\r\n\0", 45))
        << world.LogText("cairnstow.log") << world.LogText("backup.log");
    EXPECT_EQ(CoreTest::ReadFile(world.Path("out/cw20_a9f8002ac1372211/loc_map.ini")),
              source + "=" + source + "\r\n" + std::string(1, '\0'));
    EXPECT_TRUE(InOrder(world, "cairnstow.log",
                        {std::string(76, '_'), "_ Session ", "_ Loading Job File...",
                         ",daily,BACKUP STATUS(166): Backup Started [From: " + source + "  To: ",
                         "STATUS(266): Backup Completed [Copied: ",
                         "_ Session "}))
        << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "Files: 3  Time: 00:00:0"), 0);
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Done");
    EXPECT_EQ(world.StatusValue("daily.status", "FilesRead"), "3");
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentFile"), "N/A");
    EXPECT_EQ(world.StatusValue("daily.status", "IsSplit"), "0");
    EXPECT_EQ(world.StatusValue("daily.status", "Progress"), "");
    EXPECT_NE(world.JobFile("daily.xml").find("<node name=\"LastRun\" value=\"20"), std::string::npos);
    EXPECT_FALSE(fs::exists(world.JobDir() + "/daily.tmp")) << "the run's copy of its job stays";
    EXPECT_GE(world.LogLine("jobs.log", "<node name=\"daily\">"), 0);
}

TEST(JobRun, ScheduledRunRecordsItsCompletionAndAHandRunOnlyLastRun) {
    JobWorld world;
    world.WriteJob("Daily Job.xml", E2E::PlainBackup(world, MakeSource(world), "Daily Job"));
    ASSERT_EQ(world.RunJob({"Daily Job.xml", "-r3"}), 0) << world.LogText("cairnstow.log");
    const std::string job = world.JobFile("Daily Job.xml");
    EXPECT_NE(job.find("<node name=\"Schedule\">"), std::string::npos);
    EXPECT_NE(job.find("<node name=\"CompletionDate\" value=\"20"), std::string::npos);
    EXPECT_NE(job.find("<node name=\"CompletionTime\" value=\""), std::string::npos);
    EXPECT_GE(world.LogLine("backup.log", "Starting job Daily Job.xml, verify=0, rule_id=3"), 0);
}

TEST(JobRun, EncryptedArchiveRoundTripKeepsThePasswordOutOfEveryFile) {
    JobWorld world;
    const std::string source = MakeSource(world);
    JobText backup = E2E::ArchiveBackup(world, source);
    backup.Set("Settings/Backup/VerifyType", "Secure");
    backup.Set("Settings/Actions/ExecAfterBackup", "\"after.cmd %JOB_RESULT%;;min_time=0\"");
    world.WriteScript("after.cmd", "#!/bin/sh\necho \"$1\" >> \"" + world.Path("after.txt") + "\"\n");
    world.WriteJob("daily.xml", backup);

    // The backup half starts its verify run and ends with it.
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Done");
    ASSERT_GE(world.LogLine("cairnstow.log", "STATUS(286): Verify Completed [Time: "), 0) << world.LogText("cairnstow.log");
    ASSERT_TRUE(world.WaitForJobsToEnd(0));
    EXPECT_GE(world.LogLine("backup.log", "Starting job daily.xml, verify=5, rule_id="), 0);
    EXPECT_GE(world.LogLine("cairnstow.log", ",daily,BACKUP STATUS(186): Verify Started [From: " + world.Path("out") +
                                                  "/backup.cwa  Type: Secure]"),
              0);
    EXPECT_TRUE(E2E::WaitUntil([&] { return CoreTest::ReadFile(world.Path("after.txt")) == "Completed\n"; }));
    EXPECT_NE(world.JobFile("daily.xml").find("LastRun"), std::string::npos);

    JobText restore = E2E::RestoreFrom(world, "cwa://" + world.Path("out") + "/backup.cwa", "Alternate Location");
    restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    world.WriteJob("_restore_daily.xml", restore);
    ASSERT_EQ(world.RunJob({"_restore_daily.xml"}), 0) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", ",_restore_daily,RESTORE STATUS(182): Restore Started"), 0);
    EXPECT_GE(world.LogLine("cairnstow.log", ",_restore_daily,RESTORE STATUS(282): Restore Completed"), 0);
    EXPECT_FALSE(fs::exists(world.Path("rest/cw20_a9f8002ac1372211")));
    std::string why;
    EXPECT_TRUE(E2E::SameTree(source, world.Path("rest") + source, why)) << why;

    for (const char* folder : {"logs", "jobs", "temp", "common", "rest"}) {
        EXPECT_EQ(FilesHolding(world.Path(folder), "pw-Kestrel"), std::vector<std::string>()) << folder;
        EXPECT_EQ(FilesHolding(world.Path(folder), "::B3U00I678"), std::vector<std::string>())
            << folder;
    }
}

TEST(JobRun, VerifyRunThatMeetsADifferenceFails) {
    JobWorld world;
    const std::string source = MakeSource(world);
    JobText job = E2E::PlainBackup(world, source);
    job.Set("Settings/Actions/ExecAfterBackup", "\"after.cmd %JOB_RESULT%;;min_time=0\"");
    world.WriteScript("after.cmd", "#!/bin/sh\necho \"$1\" >> \"" + world.Path("after.txt") + "\"\n");
    world.WriteJob("daily.xml", job);
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    const std::string lastRun = world.JobFile("daily.xml");

    // One byte changed after the first block: a quick check passes it over.
    const std::string copy = world.Path("out") + source + "/sub dir/b.bin";
    std::string bytes = CoreTest::ReadFile(copy);
    bytes[100000] ^= 0x55;
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(world.RunJob({"daily.xml", "-c1"}), 0) << world.LogText("cairnstow.log");
    EXPECT_LT(world.LogLine("cairnstow.log", "Different Data: "), 0);

    const int failedBefore = world.LogLine("cairnstow.log", "STATUS(386)");
    EXPECT_EQ(failedBefore, -1);
    EXPECT_EQ(world.RunJob({"daily.xml", "-c5"}), 1);
    const int warning = world.LogLine("cairnstow.log", "WARNING(500): ");
    ASSERT_GE(warning, 0) << world.LogText("cairnstow.log");
    EXPECT_NE(world.Log("cairnstow.log")[warning].find("Different Data: "), std::string::npos);
    EXPECT_NE(world.Log("cairnstow.log")[warning].find("b.bin"), std::string::npos);
    EXPECT_TRUE(InOrder(world, "cairnstow.log", {"WARNING(500): ", "STATUS(386): Verify Failed", "_ Session "}));
    EXPECT_LT(world.LogLine("cairnstow.log", "STATUS(286)", warning), 0);
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Failed");
    EXPECT_EQ(CoreTest::ReadFile(world.Path("after.txt")), "Completed\nCompleted\nFailed\n");
}

TEST(JobRun, SecondJobIsRefusedAndAMissingJobIsNotFound) {
    JobWorld world;
    JobText waiting = E2E::PlainBackup(world, MakeSource(world), "A");
    waiting.Set("Settings/Actions/ExecBeforeBackup", "::wait;20;");
    world.WriteJob("A.xml", waiting);
    world.WriteJob("other.xml", E2E::PlainBackup(world, world.Path("src"), "other"));
    Core::Platform::ChildProcess first = world.StartJob({"A.xml"});
    ASSERT_TRUE(E2E::WaitUntil([&] { return world.StatusValue("A.status", "CurrentTask") == "Waiting"; }));

    EXPECT_EQ(world.RunJob({"other.xml"}), 1);
    EXPECT_GE(world.LogLine("cairnstow.log", ",other, ERROR(251): A Backup Job Is Already Running"), 0);
    EXPECT_TRUE(first.WaitFor(0) == false) << "the running job goes on";
    ::kill(first.Pid(), SIGKILL);
    first.Wait();

    EXPECT_EQ(world.RunJob({"missing.xml"}), 1);
    EXPECT_GE(world.LogLine("cairnstow.log", ",missing,BACKUP ERROR(539): Job Not Found: missing.xml"), 0);
    EXPECT_EQ(world.RunJob({"x.cwj"}), 1);
    EXPECT_GE(world.LogLine("cairnstow.log", ",,BACKUP ERROR(539): Job Not Found: "), 0);
}

// How a running backup is stopped: by a before-command, so that the stop
// is there before the copy loop whatever the machine's speed.
struct StopCase {
    const char* name;
    const char* command;  // the body of the before-command's script
};

void PrintTo(const StopCase& stop, std::ostream* out) { *out << stop.name; }

class JobStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(JobStop, EndsTheRunThroughItsStopPath) {
    JobWorld world;
    const std::string source = MakeSource(world);
    JobText job = E2E::PlainBackup(world, source);
    job.Set("Settings/Actions/ExecBeforeBackup", "\"stop.cmd;;min_time=0\"");
    job.Set("Settings/Actions/ExecAfterBackup", "\"after.cmd %JOB_RESULT%;;min_time=0\"");
    world.WriteScript("stop.cmd", std::string("#!/bin/sh\ncd '") + world.JobDir() + "'\n" + GetParam().command);
    world.WriteScript("after.cmd", "#!/bin/sh\necho \"$1\" >> \"" + world.Path("after.txt") + "\"\n");
    world.WriteJob("daily.xml", job);
    const std::string before = world.JobFile("daily.xml");

    EXPECT_EQ(world.RunJob({"daily.xml"}), 1);
    EXPECT_TRUE(InOrder(world, "cairnstow.log",
                        {"WARNING(550): Job Cancelled by User", "STATUS(366): Backup Failed", "_ Session "}))
        << world.LogText("cairnstow.log");
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Failed");
    EXPECT_EQ(CoreTest::ReadFile(world.Path("after.txt")), "Failed\n");
    EXPECT_EQ(world.JobFile("daily.xml"), before) << "no LastRun";
    EXPECT_FALSE(fs::exists(world.JobDir() + "/daily.action"));
}

INSTANTIATE_TEST_SUITE_P(
    ByTheUser, JobStop,
    ::testing::Values(StopCase{"ActionFile", "printf 'Action=Stop\\r\\n' > daily.action.new && mv daily.action.new daily.action\n"},
                      StopCase{"Sigterm", "kill -TERM $PPID\n"}, StopCase{"Sigint", "kill -INT $PPID\n"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST(JobRun, BackupClearsTheArchiveBitOfFilesThatHaveItAndLeavesTheOthersUntouched) {
    // Without a verify the backup run clears the bits; with one, the verify
    // run that the backup starts, once it has compared each file.
    for (const char* verify : {"", "Secure"}) {
        SCOPED_TRACE(std::string("verify: ") + verify);
        JobWorld world;
        const std::string source = MakeSource(world);
        const std::string kept = source + "/a.txt";
        const std::string changed = source + "/sub dir/b.bin";
        if (::setxattr(kept.c_str(), "user.cairnstow.probe", "1", 1, 0) != 0)
            GTEST_SKIP() << "the scratch folder keeps no user attributes";
        JobText job = E2E::ArchiveBackup(world, source);
        if (*verify != '\0') job.Set("Settings/Backup/VerifyType", verify);
        world.WriteJob("daily.xml", job);
        int runs = 0;
        const auto runWhole = [&] {
            runs += 1;
            if (world.RunJob({"daily.xml"}) != 0) return false;
            const auto verified = [&] {
                const std::string log = world.LogText("cairnstow.log");
                int count = 0;
                for (size_t at = log.find("Verify Completed"); at != std::string::npos;
                     at = log.find("Verify Completed", at + 1))
                    count += 1;
                return count == runs;
            };
            return (*verify == '\0' || E2E::WaitUntil(verified)) && world.WaitForJobsToEnd();
        };

        ASSERT_TRUE(runWhole()) << world.LogText("cairnstow.log");
        EXPECT_TRUE(BitClear(kept));
        EXPECT_TRUE(BitClear(changed));

        E2E::WriteSampleFile(changed, 300000, 4);
        ASSERT_FALSE(BitClear(changed));
        const timespec keptBefore = Changed(kept);
        ASSERT_TRUE(runWhole()) << world.LogText("cairnstow.log");
        EXPECT_TRUE(BitClear(changed));
        EXPECT_TRUE(BitClear(kept));
        const timespec keptAfter = Changed(kept);
        EXPECT_TRUE(keptAfter.tv_sec == keptBefore.tv_sec && keptAfter.tv_nsec == keptBefore.tv_nsec)
            << "the attributes of a file whose bit was clear were written again";
    }
}

TEST(JobRun, KilledBackupLeavesTheSourceAndTheNextRunRestoresWhole) {
    JobWorld world;
    const std::string source = world.Path("src");
    for (int i = 0; i < 20; ++i) E2E::WriteSampleFile(source + "/f" + std::to_string(i), 4 << 20, i);
    world.WriteJob("daily.xml", E2E::ArchiveBackup(world, source));
    fs::copy(source, world.Path("pristine"), fs::copy_options::recursive);
    Core::Platform::ChildProcess run = world.StartJob({"daily.xml"});
    ASSERT_TRUE(E2E::WaitUntil([&] { return world.StatusValue("daily.status", "CurrentTask") == "Copying Files"; }));
    ::kill(run.Pid(), SIGKILL);
    run.Wait();
    std::string why;
    EXPECT_TRUE(E2E::SameTree(world.Path("pristine"), source, why)) << why;

    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    JobText restore = E2E::RestoreFrom(world, "cwa://" + world.Path("out") + "/backup.cwa", "Alternate Location");
    restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    world.WriteJob("_restore_daily.xml", restore);
    ASSERT_EQ(world.RunJob({"_restore_daily.xml"}), 0) << world.LogText("cairnstow.log");
    EXPECT_TRUE(E2E::SameTree(source, world.Path("rest") + source, why)) << why;
}

// A run killed while it copies leaves its "Copying Files" behind; the next
// start of the job, holding the job lock, finds no engine of that run and
// marks it failed before its own first status (its before-command sees it).
TEST(JobRun, AKilledRunsStatusIsFailedAtTheNextStartOfTheJob) {
    JobWorld world;
    JobText job = E2E::PlainBackup(world, MakeSource(world));
    E2E::PauseBeforeTheFirstFile(world, job, "daily");
    world.WriteJob("daily.xml", job);
    Core::Platform::ChildProcess run = world.StartJob({"daily.xml"});
    ASSERT_TRUE(E2E::WaitUntil([&] { return world.StatusValue("daily.status", "CurrentTask") == "Copying Files"; }));
    ASSERT_TRUE(E2E::WaitUntil([&] { return !fs::exists(world.JobDir() + "/daily.action"); }));
    ::kill(run.Pid(), SIGKILL);
    run.Wait();
    ASSERT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Copying Files");

    job.Set("Settings/Actions/ExecBeforeBackup", "\"seen.cmd;;min_time=0\"");
    world.WriteScript("seen.cmd", "#!/bin/sh\ncp '" + world.JobDir() + "/daily.status' '" + world.Path("seen.status") + "'\n");
    world.WriteJob("daily.xml", job);
    EXPECT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    const auto seen = Core::StringList::FromText(CoreTest::ReadFile(world.Path("seen.status")));
    EXPECT_EQ(seen.Value("CurrentTask"), "Failed");
    EXPECT_FALSE(seen.Value("StartTick").empty()) << "the rest of the record is the killed run's";
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Done");
}

TEST(JobRun, SplitBackupSpansVolumesChecksEachAndRestoresPartByPart) {
    JobWorld world;
    const std::string source = E2E::SpanningSource(world);
    JobText job = E2E::SplitBackup(world, source);
    job.Set("Settings/Backup/VerifyType", "Fast");
    world.WriteJob("daily.xml", job);

    ASSERT_EQ(world.RunJob({"daily.xml"}, 120000), 0) << world.LogText("cairnstow.log");
    const std::vector<std::string> volumes = E2E::Volumes(world);
    ASSERT_GE(volumes.size(), 3u);
    for (size_t n = 1; n <= volumes.size(); ++n)
        EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(715): Verify Volume " + std::to_string(n) + " Success"), 0) << n;
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(725): Verify All Volumes Passed"), 0);
    EXPECT_GE(world.LogLine("cairnstow.log", "  Files: 2  Time: "), 0) << "a file cut across volumes counts once";
    EXPECT_NE(world.JobFile("daily.xml").find("LastRun"), std::string::npos) << "no second process";

    // Each part restored in order into the same folder rebuilds the file.
    for (size_t n = 0; n < volumes.size(); ++n) {
        JobText restore = E2E::RestoreFrom(world, "cwa://" + volumes[n], "Alternate Location");
        restore.Set("Targets/001/Replace", "All");
        world.WriteJob("_restore_daily.xml", restore);
        ASSERT_EQ(world.RunJob({"_restore_daily.xml"}), 0) << n << world.LogText("cairnstow.log");
        EXPECT_EQ(world.StatusValue("_restore_daily.status", "IsSplit"), n + 1 < volumes.size() ? "1" : "0") << n;
    }
    std::string why;
    EXPECT_TRUE(E2E::SameTree(source, world.Path("rest") + source, why)) << why;
}

TEST(JobRun, BackupIntoATargetThatFillsUpFailsAndLeavesTheSource) {
    JobWorld world;
    const std::string target = world.Path("out");
    fs::create_directories(target);
    if (!E2E::MountSmallDisk(target, 48))
        GTEST_SKIP() << "a small tmpfs of its own needs root";
    const std::string source = world.Path("src");
    for (int i = 0; i < 16; ++i) E2E::WriteSampleFile(source + "/f" + std::to_string(i), 4 << 20, i);
    fs::copy(source, world.Path("pristine"), fs::copy_options::recursive);

    const E2E::FilledDiskRun run = E2E::RunWhileTheDiskFills(world, E2E::PlainBackup(world, source), target);
    ASSERT_TRUE(run.copying);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_GE(world.LogLine("cairnstow.log", "ERROR(763): Unable to write to target location"), 0)
        << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(366): Backup Failed"), 0);
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Failed");
    std::string why;
    EXPECT_TRUE(E2E::SameTree(world.Path("pristine"), source, why)) << why;
}

TEST(JobRun, WatchdogEndsAJobThatMakesNoStep) {
    JobWorld world;
    std::ofstream(world.DataDir() + "/cairnstow.ini", std::ios::app) << "job/timeout=2\r\n";
    JobText job = E2E::PlainBackup(world, MakeSource(world));
    job.Set("Settings/Actions/ExecBeforeBackup", "::wait;10;");
    world.WriteJob("daily.xml", job);
    EXPECT_EQ(world.RunJob({"daily.xml"}), 1);
    EXPECT_GE(world.LogLine("backup.log", "terminating current process"), 0);
    EXPECT_GE(world.LogLine("errors.log", "82148100,Backup Process Timed Out"), 0);
}

TEST(JobRun, BackupThatRaisesFailsAndStartsNoVerifyRun) {
    JobWorld world;
    JobText job = E2E::ArchiveBackup(world, MakeSource(world));
    job.Set("Settings/Backup/VerifyType", "Secure");
    std::string text = job.Text();
    world.WriteJob("daily.xml", job);
    // The job as the editor would never write it: no security level.
    const size_t at = text.find("<node name=\"SecurityLevel\"");
    text.erase(at, text.find("\r\n", at) + 2 - at);
    std::ofstream(world.JobDir() + "/daily.xml", std::ios::binary | std::ios::trunc) << text;

    EXPECT_EQ(world.RunJob({"daily.xml"}), 1);
    EXPECT_TRUE(InOrder(world, "cairnstow.log", {"ERROR(987): Error: ", "STATUS(366): Backup Failed"}))
        << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "SecurityLevel not found"), 0);
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Failed");
    ASSERT_TRUE(world.WaitForJobsToEnd());
    EXPECT_LT(world.LogLine("backup.log", "verify=5"), 0);
}

// A level the engine does not know (a hand edit, a typing error) is never
// passed over, which would write the archive without the compression or the
// encryption the job asks for: the run fails naming the setting and its
// value, on the terminal and in the log, before the earlier backup is touched.
TEST(JobRun, AnUnknownLevelFailsTheRunAndKeepsTheEarlierBackup) {
    JobWorld world;
    const JobText job = E2E::ArchiveBackup(world, MakeSource(world));
    world.WriteJob("daily.xml", job);
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    const std::string archive = world.Path("out/backup.cwa");
    const std::string earlier = CoreTest::ReadFile(archive);
    ASSERT_FALSE(earlier.empty());

    const struct {
        const char* setting;
        const char* value;
        const char* raised;
    } cases[] = {{"Settings/Compression/CompressionLevel", "999", "CompressionLevel level not found"},
                 {"Settings/Security/SecurityLevel", "high", "SecurityLevel not found"}};
    for (const auto& c : cases) {
        JobText changed = job;
        changed.Set(c.setting, c.value);
        world.WriteJob("daily.xml", changed);
        const int from = static_cast<int>(world.Log("cairnstow.log").size());
        std::string output;
        EXPECT_EQ(world.RunJob({"daily.xml"}, output), 1) << output << world.LogText("cairnstow.log");
        const std::string named = std::string(c.raised) + ": the job's setting \"" + c.setting + "\" is \"" + c.value + "\"";
        EXPECT_NE(output.find("cwjob: " + named), std::string::npos) << output;
        const int line = world.LogLine("cairnstow.log", named, from);
        ASSERT_GE(line, 0) << world.LogText("cairnstow.log");
        EXPECT_NE(world.Log("cairnstow.log")[line].find(",daily,BACKUP ERROR(987): Error: "), std::string::npos)
            << world.Log("cairnstow.log")[line];
        EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(366): Backup Failed", from), 0);
        EXPECT_TRUE(CoreTest::ReadFile(archive) == earlier) << c.setting;
        std::vector<std::string> inTarget;
        for (const auto& entry : fs::directory_iterator(world.Path("out"))) inTarget.push_back(entry.path().filename());
        EXPECT_EQ(inTarget, std::vector<std::string>{"backup.cwa"});
    }
}
