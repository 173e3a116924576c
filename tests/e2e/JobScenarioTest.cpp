// The rarer paths of a whole job run through the staged job program:
// exclusions and incremental runs, the before- and after-commands, pausing,
// the restore strategies, a recorded target name read again by the verify
// run, a run that ends with file warnings, a verify run that cannot start,
// the progress of a wait item and the least wait for a command.
#include "JobWorld.h"

#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "String/StringList.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

// Access and modification time get the same whole second, so a test can place one file's age
// before, after or level with another's.
void SetModified(const std::string& path, time_t when) {
    const struct utimbuf times{when, when};
    ::utime(path.c_str(), &times);
}

// symlink_status looks at the entry itself, so a link counts as existing even when its target is
// gone; a plain fs::exists on the path would follow the link.
bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

}  // namespace

// Both runs use the job file daily.xml but write to different target folders. The second folder
// starts out empty, so whatever lies in it afterwards was copied by the incremental run.
TEST(JobScenario, ExcludedExtensionsStayOutAndAnIncrementalRunCopiesOnlyWhatChanged) {
    JobWorld world;
    const std::string source = world.Path("src");
    // The names try the edges of the exclusion: x.TMP and y.bak differ in case from the list
    // "tmp,BAK", and x.tmp2 merely begins with an excluded extension and has to stay in.
    for (const char* name : {"keep.txt", "x.TMP", "y.bak", "x.tmp2", "sub/other.txt"})
        E2E::WriteSampleFile(source + "/" + name, 100, 1);
    JobText full = E2E::PlainBackup(world, source);
    full.Set("Targets/001/Location", "file://" + world.Path("full"));
    full.Set("Settings/Backup/Exclude", "tmp,BAK");
    world.WriteJob("daily.xml", full);
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    // A plain backup keeps the whole source path below its target. The source begins with a slash,
    // so the two join without one: target /w/full and source /w/src give /w/full/w/src.
    const std::string copy = world.Path("full") + source;
    EXPECT_TRUE(Exists(copy + "/keep.txt"));
    EXPECT_TRUE(Exists(copy + "/x.tmp2"));
    EXPECT_FALSE(Exists(copy + "/x.TMP"));
    EXPECT_FALSE(Exists(copy + "/y.bak"));

    // Size (100 to 200) and seed both change, so the file differs in length and in content and the
    // test does not hang on a time stamp alone.
    E2E::WriteSampleFile(source + "/sub/other.txt", 200, 2);
    JobText incremental = E2E::PlainBackup(world, source);
    incremental.Set("Targets/001/Location", "file://" + world.Path("changed"));
    incremental.Set("Settings/Backup/Exclude", "tmp,BAK");
    incremental.Set("Settings/Backup/BackupType", "Incremental");
    world.WriteJob("daily.xml", incremental);
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    std::vector<std::string> files;
    // The iterator throws when the folder is missing, so an incremental run that copied nothing at
    // all fails here and not with an empty list.
    for (const auto& entry : fs::recursive_directory_iterator(world.Path("changed") + source))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), world.Path("changed") + source).string());
    // Only one name is expected, so the unspecified order of the directory iterator cannot upset
    // the comparison.
    EXPECT_EQ(files, std::vector<std::string>{"sub/other.txt"});
}

// A before-command, the line it leaves in the log and how the run ends: a
// command that cannot start is a warning (exit 2), one that runs too long is
// left running.
struct CommandCase {
    // Becomes the last part of the test's name, so it has to be unique in the suite and made of
    // letters, digits or underscores.
    const char* name;
    const char* command;  // the job's before-command; scripts are in the script folder
    const char* logged;   // a part of a cairnstow.log line
    int exitStatus;
    bool recordsStart;  // the command is the recording script, which sees the job starting
};

// GoogleTest finds this overload by the argument's type and shows the case by its name; without it
// a failure would print the struct's raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class JobCommand : public ::testing::TestWithParam<CommandCase> {};

// The after-command is the same in each case and writes to the same record as the recording
// before-command. What the record begins with therefore tells whether the before-command was that
// script, and its later line tells that the job went on to its end.
TEST_P(JobCommand, IsRunAroundTheBackupAndItsFailureIsAWarning) {
    JobWorld world;
    E2E::WriteSampleFile(world.Path("src/a.txt"), 100, 1);
    JobText job = E2E::PlainBackup(world, world.Path("src"));
    job.Set("Settings/Actions/ExecBeforeBackup", GetParam().command);
    // The inner quotes hold one command of the list together, and its options follow the two
    // semicolons. min_time=0 lifts the five seconds' least wait that JobCommandWait measures,
    // which would otherwise slow each case.
    job.Set("Settings/Actions/ExecAfterBackup", "\"rec.cmd %JOB_RESULT% %JOB_NAME%;;min_time=0\"");
    // Appending keeps the lines of the before- and the after-command in the order in which they
    // ran, one line to a call.
    const std::string record = "#!/bin/sh\necho \"$1 $2\" >> \"" + world.Path("rec.txt") + "\"\n";
    world.WriteScript("rec.cmd", record);
    world.WriteScript("rec.sh", record);  // a script runs whatever its name ends in
    // Six seconds outlast the timeout=2 of the TimedOut case by a wide margin, so a slow start of
    // the script cannot turn it into a command that ended in time.
    world.WriteScript("sleep.cmd", "#!/bin/sh\nsleep 6\n");
    world.WriteJob("daily.xml", job);

    EXPECT_EQ(world.RunJob({"daily.xml"}), GetParam().exitStatus) << world.LogText("cairnstow.log");
    // LogLine gives the index of the line or -1, so a match in the very first line is 0 and still
    // counts as found.
    EXPECT_GE(world.LogLine("cairnstow.log", GetParam().logged), 0) << world.LogText("cairnstow.log");
    const std::string recorded = CoreTest::ReadFile(world.Path("rec.txt"));
    const std::string daily = world.JobDir() + "/daily\n";
    // rfind with position 0 tests for a prefix. The script sees the job's name as its path without
    // ".xml", so a recorded start reads "Starting <job folder>/daily".
    EXPECT_EQ(recorded.rfind("Starting " + daily, 0) == 0, GetParam().recordsStart) << recorded;
    // The after-command has to run in all five cases, also when the before-command was missing or
    // was left running.
    EXPECT_NE(recorded.find("Completed " + daily), std::string::npos) << recorded;
}

INSTANTIATE_TEST_SUITE_P(
    BeforeTheBackup, JobCommand,
    ::testing::Values(
        CommandCase{"Recorded", "\"rec.cmd %JOB_RESULT% %JOB_NAME%;;min_time=0\"", "STATUS(266)", 0, true},
        CommandCase{"ShellScript", "\"rec.sh %JOB_RESULT% %JOB_NAME%;;min_time=0\"", "STATUS(266)", 0, true},
        CommandCase{"Missing", "nosuch.cmd", "WARNING(982): Command Failed': nosuch.cmd", 2, false},
        CommandCase{"MissingScript", "nosuch.sh", "WARNING(982): Command Failed': nosuch.sh", 2, false},
        CommandCase{"TimedOut", "\"sleep.cmd;;timeout=2\"", "WARNING(938): Command Timed Out: sleep.cmd", 0, false}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// No after-command is set here, so the record must equal one single line: a second call of the
// script, at any point of the run, would make the comparison fail.
TEST(JobScenario, BeforeCommandSeesTheJobStarting) {
    JobWorld world;
    E2E::WriteSampleFile(world.Path("src/a.txt"), 100, 1);
    JobText job = E2E::PlainBackup(world, world.Path("src"));
    job.Set("Settings/Actions/ExecBeforeBackup", "\"rec.cmd %JOB_RESULT% %JOB_NAME%;;min_time=0\"");
    world.WriteScript("rec.cmd", "#!/bin/sh\necho \"$1 $2\" >> \"" + world.Path("rec.txt") + "\"\n");
    world.WriteJob("daily.xml", job);
    EXPECT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    EXPECT_EQ(CoreTest::ReadFile(world.Path("rec.txt")), "Starting " + world.JobDir() + "/daily\n");
}

// The run is steered by the file daily.action beside the job. The test takes it through three
// requests: the pause from the before-command, a lower-case stop that is taken up but not obeyed,
// and the Continue that lets it finish.
TEST(JobScenario, PausedRunStandsStillIgnoresALowerCaseStopAndCompletesOnContinue) {
    JobWorld world;
    const std::string source = world.Path("src");
    for (int i = 0; i < 5; ++i) E2E::WriteSampleFile(source + "/f" + std::to_string(i), 1000, i);
    JobText job = E2E::PlainBackup(world, source);
    // The before-command itself writes the pause request, so it is in place before copying begins
    // and no fast machine can finish the five files first.
    E2E::PauseBeforeTheFirstFile(world, job, "daily");
    world.WriteJob("daily.xml", job);
    Core::Platform::ChildProcess run = world.StartJob({"daily.xml"});
    ASSERT_TRUE(E2E::WaitUntil([&] { return world.StatusValue("daily.status", "CurrentTask") == "Copying Files"; }))
        << world.LogText("cairnstow.log");
    // The run removes the action file when it takes up a request. Only after that, and with the
    // task at "Copying Files", can the stamp read next be taken as that of a paused run.
    ASSERT_TRUE(E2E::WaitUntil([&] { return !Exists(world.JobDir() + "/daily.action"); }));
    const std::string stamp = world.StatusValue("daily.status", "TimeStamp");
    ASSERT_FALSE(stamp.empty());

    // The file has to vanish here too: otherwise the quiet that follows might just mean that the
    // request had not been read yet.
    world.WriteSideFile("daily.action", "Action=stop\r\n");
    ASSERT_TRUE(E2E::WaitUntil([&] { return !Exists(world.JobDir() + "/daily.action"); }));
    // A passing test waits out the full 2500 ms, since the condition is expected never to come
    // true; a changed stamp would end the wait early and fail.
    EXPECT_FALSE(E2E::WaitUntil([&] { return world.StatusValue("daily.status", "TimeStamp") != stamp; }, 2500))
        << "a paused run writes no progress";
    // A wait of 0 ms only asks whether the process has ended; false means that the stop did not
    // end it.
    EXPECT_FALSE(run.WaitFor(0));

    world.WriteSideFile("daily.action", "Action=Continue\r\n");
    ASSERT_TRUE(run.WaitFor(60000));
    EXPECT_EQ(run.ExitCode(), 0) << world.LogText("cairnstow.log");
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Done");
    std::string why;
    EXPECT_TRUE(E2E::SameTree(source, world.Path("out") + source, why)) << why;
}

// How a restore treats a file the target folder already holds.
struct RestoreCase {
    const char* name;
    const char* targetType;
    // Goes unchanged into the restore job's Targets/001/Replace.
    const char* replace;
    bool olderReplaced;  // an existing copy older than the backup's
    bool equalReplaced;  // an existing copy as old as the backup's
};

void PrintTo(const RestoreCase& c, std::ostream* out) { *out << c.name; }

class JobRestore : public ::testing::TestWithParam<RestoreCase> {};

// Backs up two files, puts differing files where the restore will write them, one older and one as
// old as the backup's copy, and then tells from their content which of them the restore replaced.
TEST_P(JobRestore, FromAPlainFolderFollowsItsTargetTypeAndReplaceRule) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/older.txt", 100, 1);
    E2E::WriteSampleFile(source + "/sub/equal.txt", 100, 2);
    // Both sources get 1700000000; the older existing copy gets 1600000000 further down, a gap far
    // beyond any rounding of file times.
    SetModified(source + "/older.txt", 1700000000);
    SetModified(source + "/sub/equal.txt", 1700000000);
    world.WriteJob("daily.xml", E2E::PlainBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");

    const bool single = std::string(GetParam().targetType) == "Single Folder";
    // A plain folder restores with the whole path of the copy below the target.
    const std::string into = single ? world.Path("rest") : world.Path("rest") + world.Path("out") + source;
    const std::string older = into + "/older.txt";
    // A single folder takes the files without their subfolders, so sub/equal.txt is expected
    // directly in it as equal.txt.
    const std::string equal = into + (single ? "/equal.txt" : "/sub/equal.txt");
    // The comma operator makes the folders before the file is opened. The parent of equal.txt is
    // the same folder as that of older.txt or one below it, so one call serves both files.
    std::ofstream((fs::create_directories(fs::path(equal).parent_path()), older)) << "old";
    std::ofstream(equal) << "same time";
    // Has to follow the writing, which sets the time to now. The unnamed streams above are closed
    // at the end of their statements, so no late flush can move the time again.
    SetModified(older, 1600000000);
    // The time comes from the backup's copy and not from the source, so the two are equal to the
    // last digit the file system keeps, even if copying had rounded it.
    fs::last_write_time(equal, fs::last_write_time(world.Path("out") + source + "/sub/equal.txt"));

    JobText restore = E2E::RestoreFrom(world, "file://" + world.Path("out"), GetParam().targetType, "_restore_x");
    restore.Set("Targets/001/Replace", GetParam().replace);
    world.WriteJob("_restore_x.xml", restore);
    ASSERT_EQ(world.RunJob({"_restore_x.xml"}), 0) << world.LogText("cairnstow.log");
    // The files put there hold a few words and the sources 100 bytes, so equal content can only
    // come from a replacement.
    EXPECT_EQ(CoreTest::ReadFile(older) == CoreTest::ReadFile(source + "/older.txt"), GetParam().olderReplaced);
    EXPECT_EQ(CoreTest::ReadFile(equal) == CoreTest::ReadFile(source + "/sub/equal.txt"), GetParam().equalReplaced);
}

// With "Older" the copy from 1600000000 is replaced and the one of equal age is kept, so the rule
// is strictly older; "None" and "All" ignore the age.
INSTANTIATE_TEST_SUITE_P(
    ExistingFiles, JobRestore,
    ::testing::Values(RestoreCase{"OlderReplacesOnlyOlder", "Alternate Location", "Older", true, false},
                      RestoreCase{"NoneKeepsAll", "Alternate Location", "None", false, false},
                      RestoreCase{"AllReplacesAll", "Alternate Location", "All", true, true},
                      RestoreCase{"SingleFolderIsFlat", "Single Folder", "All", true, true}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

// The restore reads from the source folder itself, which no backup has written. A known target
// type and a made-up one have to fail alike, with exit 1 and the status "Failed".
TEST(JobScenario, RestoreFromAFolderWithoutALocationMapFails) {
    JobWorld world;
    E2E::WriteSampleFile(world.Path("src/a.txt"), 100, 1);
    for (const char* type : {"Original Location", "Somewhere Else"}) {
        world.WriteJob("_restore_x.xml", E2E::RestoreFrom(world, "file://" + world.Path("src"), type, "_restore_x"));
        // Both passes append to the same log. Searching from the number of lines before the run
        // keeps the second pass from finding the first one's failure.
        const int failedBefore = static_cast<int>(world.Log("cairnstow.log").size());
        EXPECT_EQ(world.RunJob({"_restore_x.xml"}), 1) << type;
        EXPECT_GE(world.LogLine("cairnstow.log", "RESTORE STATUS(382): Restore Failed", failedBefore), 0)
            << type << world.LogText("cairnstow.log");
        EXPECT_EQ(world.StatusValue("_restore_x.status", "CurrentTask"), "Failed") << type;
    }
    // A failed restore leaves nothing behind; the path is where a plain restore would have put the
    // file, below the target with its whole source path.
    EXPECT_FALSE(Exists(world.Path("rest") + world.Path("src") + "/a.txt"));
}

// The target folder's name is made from the time of the run, so a verify run that worked the name
// out anew a second later would look in another folder. The test finds the recorded name and
// checks that the archive lies there.
TEST(JobScenario, TimedTargetNameIsRecordedAndTheVerifyRunReadsTheSameFolder) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    JobText job("daily");
    const std::string named = "file://" + world.Path("%T_yyyy-mm-dd_hh_mm_ss%");
    job.Set("Targets/001/Location", named);
    job.Set("Targets/001/File", "backup.cwa");
    job.Set("Targets/001/Format", "cwa");
    job.Set("Settings/Compression/CompressionLevel", "Normal");
    job.Set("Settings/Security/SecurityLevel", "None");
    job.Set("Settings/Backup/VerifyType", "Secure");
    job.Include(source);
    world.WriteJob("daily.xml", job);
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    // The verify run may still be at work when the first process has ended, so its line in the log
    // is polled for instead of being expected at once.
    ASSERT_TRUE(E2E::WaitUntil([&] { return world.LogLine("cairnstow.log", "STATUS(286): Verify Completed") >= 0; }))
        << world.LogText("cairnstow.log");
    const std::string record = CoreTest::ReadFile(world.DataDir() + "/envs.dat");
    // A recorded line has the name as the job gives it, an equals sign and the name as used. The
    // "/20" is the start of the year in the new folder's name, which shows that the pattern was
    // filled in.
    const size_t at = record.find(named + "=file://" + world.Root() + "/20");
    ASSERT_NE(at, std::string::npos) << record;
    const std::string folder = record.substr(at + named.size() + 8, record.find("\r\n", at) - at - named.size() - 8);
    EXPECT_TRUE(Exists(folder + "/backup.cwa")) << folder;
}

// One file of two cannot be copied because a folder that is not empty stands in its place. The run
// must warn about it, still copy the other file and end with 2, not with the 1 of a failed job.
TEST(JobScenario, FileThatCannotBeWrittenIsAWarningAndTheRunEndsWithTwo) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 100, 1);
    E2E::WriteSampleFile(source + "/b.txt", 100, 2);
    // A folder where the copy of a.txt goes, with something in it.
    E2E::WriteSampleFile(world.Path("out") + source + "/a.txt/in the way", 10, 3);
    JobText job = E2E::PlainBackup(world, source);
    job.Set("Targets/001/Replace", "All");
    world.WriteJob("daily.xml", job);
    EXPECT_EQ(world.RunJob({"daily.xml"}), 2) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "WARNING(500): "), 0) << world.LogText("cairnstow.log");
    // The completion line appears in spite of the warning: a single failed file does not break off
    // the run.
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(266)"), 0);
    EXPECT_EQ(CoreTest::ReadFile(world.Path("out") + source + "/b.txt"), CoreTest::ReadFile(source + "/b.txt"));
}

TEST(JobScenario, VerifyRunThatCannotStartFailsTheBackup) {
    JobWorld world;
    // A program folder of its own, whose job program the before-command removes.
    const std::string programs = world.Path("program");
    fs::create_directories(programs);
    // Just the job program, its libraries and two folders beside it are taken; the copy is
    // recursive because a folder's own subfolders would otherwise be left out.
    for (const auto& entry : fs::directory_iterator(Core::Platform::ExecutableFolder())) {
        const std::string name = entry.path().filename().string();
        if (name == "cwjob" || name == "UI" || name == "File" || name.rfind("lib", 0) == 0)
            fs::copy(entry.path(), programs + "/" + name, fs::copy_options::recursive);
    }
    E2E::WriteSampleFile(world.Path("src/a.txt"), 100, 1);
    JobText job = E2E::PlainBackup(world, world.Path("src"));
    job.Set("Settings/Backup/VerifyType", "Secure");
    job.Set("Settings/Actions/ExecBeforeBackup", "\"gone.cmd;;min_time=0\"");
    // Removing the file does not disturb the process already running from it, so the backup itself
    // goes on and only the later start of a verify run finds no program.
    world.WriteScript("gone.cmd", "#!/bin/sh\nrm -f '" + programs + "/cwjob'\n");
    world.WriteJob("daily.xml", job);

    // Started directly, since RunJob would take the job program from the test's own folder, where
    // it must stay.
    Core::Platform::ChildProcess run = Core::Platform::ChildProcess::Start({programs + "/cwjob", "daily.xml"}, world.Root());
    ASSERT_TRUE(run.WaitFor(60000));
    // A verify run that does not start counts as an error and ends with 1, unlike a before-command
    // that does not start, which is a warning and ends with 2.
    EXPECT_EQ(run.ExitCode(), 1) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "ERROR(1040): Error: "), 0) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("errors.log", "78391134,"), 0) << world.LogText("errors.log");
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Failed");
}

// The status file is read over and over while the job waits, and each new progress value is kept;
// the values must then appear in the order of the known steps.
TEST(JobScenario, WaitItemShowsItsProgressInQuarterSeconds) {
    JobWorld world;
    E2E::WriteSampleFile(world.Path("src/a.txt"), 100, 1);
    JobText job = E2E::PlainBackup(world, world.Path("src"));
    // Three seconds make twelve quarters. The progress after each is 100 * n / 12 rounded down: 8
    // after the first, 41 after the fifth, 91 after the eleventh.
    job.Set("Settings/Actions/ExecBeforeBackup", "::wait;3;");
    world.WriteJob("daily.xml", job);

    Core::Platform::ChildProcess run = world.StartJob({"daily.xml"});
    std::vector<std::string> seen;
    while (!run.IsFinished()) {
        const std::string status = world.JobFile("daily.status");
        const Core::StringList values = Core::StringList::FromText(status);
        const std::string progress = values.Value("Progress");
        // A value is kept only when it differs from the last one, since one step lasts for many
        // looks; the check of the task leaves out progress shown by other parts of the run.
        if (values.Value("CurrentTask") == "Waiting" && !progress.empty() && (seen.empty() || seen.back() != progress))
            seen.push_back(progress);
        Core::Platform::SleepMs(5);
    }

    EXPECT_EQ(run.ExitCode(), 0) << world.LogText("cairnstow.log");
    // Each of twelve steps waits 250 ms and then shows its progress; the last
    // one (91) is followed at once by 100, and that by the next task, so
    // those two pass unseen as a rule, and a busy machine may hide a few
    // more from the look every 5 ms: what is seen comes in this order, and
    // most of the steps are seen.
    const std::vector<std::string> steps{"0", "8", "16", "25", "33", "41", "50", "58", "66", "75", "83", "91", "100"};
    // Each search begins at the last step found, so a value that goes backwards is not found again
    // and ends the test, while skipped steps do no harm.
    auto step = steps.begin();
    for (const std::string& progress : seen) {
        step = std::find(step, steps.end(), progress);
        ASSERT_NE(step, steps.end()) << ::testing::PrintToString(seen);
    }
    // Thirteen steps halved give 6, so at least six different values must have been seen.
    EXPECT_GE(seen.size(), steps.size() / 2) << ::testing::PrintToString(seen);
}

// Two commands in a row: the first one's options, and whether the second
// starts only once five seconds have passed.
struct LeastWaitCase {
    const char* name;
    const char* firstCommand;
    bool waitsFiveSeconds;
};

void PrintTo(const LeastWaitCase& c, std::ostream* out) { *out << c.name; }

class JobCommandWait : public ::testing::TestWithParam<LeastWaitCase> {};

// Both commands write the time at which they start, and the gap between the two marks shows how
// long the job waited for the first one. The second has min_time=0 so that it adds no wait of its
// own.
TEST_P(JobCommandWait, CommandWithoutOptionsIsWaitedForFiveSecondsThoughItEndsAtOnce) {
    JobWorld world;
    E2E::WriteSampleFile(world.Path("src/a.txt"), 100, 1);
    JobText job = E2E::PlainBackup(world, world.Path("src"));
    job.Set("Settings/Actions/ExecBeforeBackup",
            std::string("\"") + GetParam().firstCommand + "\",\"mark.cmd second;;min_time=0\"");
    // The mark is the time in milliseconds (seconds followed by three digits), then the script's
    // argument, on one line.
    world.WriteScript("mark.cmd", "#!/bin/sh\necho \"$(date +%s%3N) $1\" >> \"" + world.Path("marks.txt") + "\"\n");
    world.WriteJob("daily.xml", job);

    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");

    std::istringstream marks(CoreTest::ReadFile(world.Path("marks.txt")));
    long long first = 0, second = 0;
    std::string firstName, secondName;
    marks >> first >> firstName >> second >> secondName;
    // Checks the order and that both marks are there: a missing one leaves its name empty, and the
    // difference below would then mean nothing.
    ASSERT_EQ(firstName + " " + secondName, "first second");
    // Less the few milliseconds by which the scripts' own starts may differ.
    EXPECT_EQ(second - first >= 4900, GetParam().waitsFiveSeconds) << second - first << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    Options, JobCommandWait,
    ::testing::Values(LeastWaitCase{"None", "mark.cmd first", true},
                      LeastWaitCase{"NoLeastTime", "mark.cmd first;;min_time=0", false}),
    [](const ::testing::TestParamInfo<LeastWaitCase>& info) { return std::string(info.param.name); });
