/*
 * Covers the small text files through which an engine and its watchers talk: the status record,
 * the request and the action that answers it, each named after the job file. StatusUpdate writes
 * the record, at once or through a posting thread, and UserInteraction writes requests and takes
 * answers. Fake ticks make most of a record predictable, so it is compared byte for byte. Other
 * tests use real threads or a second process to check waiting, retries and whole-file replacement.
 * StatusUpdate, UserInteraction and the free helper functions meet in these files, and status
 * notices also go through the process-wide UserInteraction.
 */
#include "BackupTestSupport.h"
#include "JobStatusFiles.h"

#include "Object/Exception.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "String/StringList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <thread>

namespace {

using Core::MString;
using CoreTest::ReadFile;

using BackupTest::fakeTick;
using BackupTest::FakeTicks;

// The start time comes from the real clock, so its form can be checked but not its value.
const std::regex kStartTime(R"(StartTime=\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");

// The record with its StartTime line checked and taken out.
std::string WithoutStartTime(const std::string& record) {
    // A record without the line comes back unchanged, and the comparison that follows then judges
    // it.
    const size_t at = record.find("StartTime=");
    if (at == std::string::npos) return record;
    const size_t end = record.find("\r\n", at);
    EXPECT_TRUE(std::regex_match(record.substr(at, end - at), kStartTime)) << record;
    // Skips the line end too, so the lines around it join as if it had never been there.
    return record.substr(0, at) + record.substr(end + 2);
}

struct SideFileCase {
    const char* name;
    const char* job;
    const char* status;
};

void PrintTo(const SideFileCase& c, std::ostream* out) { *out << c.name; }

class JobSideFileTest : public ::testing::TestWithParam<SideFileCase> {};

// The last dot of the file name is replaced from there on, and a dot in a folder name is left
// alone: /jobs.d/daily becomes /jobs.d/daily.status. An empty job stays empty instead of turning
// into a bare .status.
TEST_P(JobSideFileTest, IsNamedAfterTheJobFile) {
    EXPECT_EQ(JobSideFile(GetParam().job, ".status"), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobSideFileTest,
    ::testing::Values(SideFileCase{"Plain", "/jobs/daily.xml", "/jobs/daily.status"},
                      SideFileCase{"CapitalsAndBlank", "/jobs/Daily Backup.xml", "/jobs/Daily Backup.status"},
                      SideFileCase{"LastDotOfTheName", "/jobs/daily.v2.xml", "/jobs/daily.v2.status"},
                      SideFileCase{"DotOnlyInAFolder", "/jobs.d/daily", "/jobs.d/daily.status"},
                      SideFileCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<SideFileCase>& info) { return std::string(info.param.name); });

class StatusFileTest : public ::testing::Test {
protected:
    // Must stay ahead of the two paths, which are built from it.
    CoreTest::TempFolder folder;
    std::string job = folder / "Daily Backup.xml";
    std::string statusPath = folder / "Daily Backup.status";
};

TEST_F(StatusFileTest, ShortRecordByteForByte) {
    // The tick at construction becomes StartTick and the zero point for Seconds: 13345 - 1000
    // gives 12.345. The progress of 104 is written as given.
    fakeTick = 1000;
    StatusUpdate status(MString(job.c_str()), &FakeTicks);
    fakeTick = 13345;
    status.WriteStatus("Starting Backup", 104, 0);
    EXPECT_EQ(WithoutStartTime(ReadFile(statusPath)),
              "CurrentTask=Starting Backup\r\nProgress=104\r\nSeconds=12.345\r\nStartTick=1000\r\nTimeStamp=13345\r\n");
    fakeTick = 61000;
    // An empty task and a progress of -1 leave their lines out. The new record replaces the old
    // one whole, so nothing of Starting Backup remains, and 60000 ms is written as 60.
    status.WriteStatus("", -1, 0);  // no task, no progress
    EXPECT_EQ(WithoutStartTime(ReadFile(statusPath)), "Seconds=60\r\nStartTick=1000\r\nTimeStamp=61000\r\n");
}

TEST_F(StatusFileTest, FullRecordByteForByte) {
    fakeTick = 0;
    StatusUpdate status(MString(job.c_str()), &FakeTicks);
    fakeTick = 500;
    // The two byte counts lie on either side of the limit of 15 digits: 999999999999999 is still
    // written out, and one more turns into 1e+15.
    status.WriteFullStatus(3, 1000000000000000LL, 999999999999999LL, "N/A", "Done", "0", -1, 1);
    EXPECT_EQ(WithoutStartTime(ReadFile(statusPath)),
              "CurrentTask=Done\r\nSeconds=0.5\r\nStartTick=0\r\nTimeStamp=500\r\nFilesRead=3\r\n"
              "BytesRead=1e+15\r\nBytesWritten=999999999999999\r\nCurrentFile=N/A\r\nIsSplit=0\r\n");
    // For the counts, -1 means unknown and drops the line while 0 is a value and keeps it; empty
    // texts drop theirs as well.
    status.WriteFullStatus(-1, -1, 0, "", "Copying Files", "", 50, 0);
    EXPECT_EQ(WithoutStartTime(ReadFile(statusPath)),
              "CurrentTask=Copying Files\r\nProgress=50\r\nSeconds=0.5\r\nStartTick=0\r\nTimeStamp=500\r\n"
              "BytesWritten=0\r\n");
}

// A file name with a line feed stays in its entry, in the logs' escaped form.
TEST_F(StatusFileTest, ACurrentFileWithControlCharactersStaysOneEntry) {
    fakeTick = 0;
    StatusUpdate status(MString(job.c_str()), &FakeTicks);
    status.WriteFullStatus(1, 10, 10, "/src/line\nfeed\t\x1b.txt", "Copying Files", "", -1, 0);
    const Core::StringList record = Core::StringList::FromText(ReadFile(statusPath));
    // A raw line feed in the name would leave a line without an equals sign here, and a reader
    // would lose the rest of the name. The tab is harmless to the record and stays.
    for (const std::string& line : record.Lines()) EXPECT_NE(line.find('='), std::string::npos) << line;
    EXPECT_EQ(record.Value("CurrentFile"), "/src/line\\nfeed\t\\x1b.txt");
    EXPECT_EQ(record.Value("BytesWritten"), "10");
}

TEST_F(StatusFileTest, SecondsStayRightAcrossTheTickWrap) {
    // 256 ticks before the wrap; the second reading is 256 after it. The unsigned difference is
    // 512, hence 0.512 s, although the later tick is the smaller number.
    fakeTick = 0xFFFFFF00u;
    StatusUpdate status(MString(job.c_str()), &FakeTicks);
    fakeTick = 0x100u;
    status.WriteStatus("Copying Files", -1, 0);
    EXPECT_EQ(WithoutStartTime(ReadFile(statusPath)),
              "CurrentTask=Copying Files\r\nSeconds=0.512\r\nStartTick=4294967040\r\nTimeStamp=256\r\n");
}

TEST_F(StatusFileTest, FailedWritesAreRetriedThenDropped) {
    // The folder does not exist, so each attempt fails; the writer must not create it either.
    const std::string missing = folder / "gone/daily.xml";
    StatusUpdate status(MString(missing.c_str()));
    const auto start = std::chrono::steady_clock::now();
    status.WriteStatus("Failed", -1, 2);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(200));  // two pauses of 100 ms between three attempts
    EXPECT_EQ(::access((folder / "gone").c_str(), F_OK), -1);

    // The folder comes while the writer waits: a retry succeeds.
    std::thread maker([&] {
        // Falls into the first pause of 100 ms, so the second attempt already finds the folder.
        // Five retries leave room on a slow machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ::mkdir((folder / "gone").c_str(), 0700);
    });
    status.WriteStatus("Failed", -1, 5);
    maker.join();
    EXPECT_NE(ReadFile(folder / "gone/daily.status").find("CurrentTask=Failed\r\n"), std::string::npos);
}

// With no job there is no file name, and the calls must return quietly. A suffix used alone would
// create .status or .request in the working folder, which the last lines look for.
TEST_F(StatusFileTest, EmptyJobPathTouchesNoFile) {
    StatusUpdate status(MString(""));
    UserInteraction interaction(MString(""));
    status.WriteStatus("Failed", -1, 0);
    interaction.WriteRequest("Next Volume.", "Please insert a new media in /media");
    EXPECT_EQ(interaction.ReadAction(true, true), MString(""));  // no wait without a file name
    EXPECT_EQ(::access(".status", F_OK), -1);
    EXPECT_EQ(::access(".request", F_OK), -1);
}

// A reader in another process polls the file while this one rewrites it.
TEST_F(StatusFileTest, ReaderInAnotherProcessNeverSeesAPartialFile) {
    StatusUpdate status(MString(job.c_str()));
    // Written before the reader starts, so it finds a file from its first look.
    status.WriteStatus("first", 0, 0);
    const std::string output = folder / "reader.out";
    const std::string reader = std::string(Core::GetAppPath()) + "backuptest/cwwatchdogchild";
    // The reader's output goes to a file: run it through a small script.
    const std::string script = BackupTest::WriteScript(folder / "reader.sh",
                                                       "#!/bin/sh\nexec \"$1\" readstatus \"$2\" > \"$3\"\n");
    // The script hands its arguments on by position: the reader program, the file to read and the
    // file for its output. exec puts the reader in the script's own process, so the exit code is
    // the reader's.
    Core::Platform::ChildProcess child = Core::Platform::ChildProcess::Start({script, reader, statusPath, output});
    ASSERT_TRUE(child.Started());
    // Makes each record over 3000 bytes long, and 1500 rewrites give the reader many chances to
    // catch one half done.
    const std::string longFile(3000, 'f');
    for (int i = 0; i < 1500; ++i) status.WriteFullStatus(i, i * 65536LL, i * 65536LL, longFile.c_str(), "Copying Files", "", i % 100, 0);
    status.WriteStatus("last", 100, 0);
    ASSERT_TRUE(child.WaitFor(20000));
    EXPECT_EQ(child.ExitCode(), 0);
    EXPECT_EQ(ReadFile(output), "0\n");
}

// The copy loop's records after its steps are posted: the writer keeps the
// latest and puts it on disk on its own thread; a record written at once
// drops the one posted before, so the file never goes back to older news.
TEST_F(StatusFileTest, PostedRecordsEndWithTheLatestAndNeverOverwriteALaterOne) {
    fakeTick = 0;
    {
        StatusUpdate status(MString(job.c_str()), &FakeTicks);
        fakeTick = 700;
        // Posting returns before the file is written, and records in between may be skipped. The
        // last one has progress 2000 / 20 = 100 and 20000 and 10000 bytes.
        for (int i = 1; i <= 2000; ++i) status.PostFullStatus(i, i * 10LL, i * 5LL, "/src/f", "Copying Files", i / 20);
        // The record reaches the disk on the writer's thread, so the test has to poll for it.
        EXPECT_TRUE(BackupTest::WaitUntil([&] {
            return ReadFile(statusPath).find("FilesRead=2000\r\n") != std::string::npos;
        })) << ReadFile(statusPath);
        EXPECT_EQ(WithoutStartTime(ReadFile(statusPath)),
                  "CurrentTask=Copying Files\r\nProgress=100\r\nSeconds=0.7\r\nStartTick=0\r\nTimeStamp=700\r\n"
                  "FilesRead=2000\r\nBytesRead=20000\r\nBytesWritten=10000\r\nCurrentFile=/src/f\r\n");

        status.PostFullStatus(2001, 1, 1, "/src/g", "Copying Files", 1);
        // Follows the post directly, so the posted record is probably still waiting. If it were
        // written afterwards, the file would end with Copying Files instead of Done.
        status.WriteFullStatus(2001, 1, 1, "N/A", "Done", "0", -1, 1);
    }  // the writer's thread has ended here
    EXPECT_NE(ReadFile(statusPath).find("CurrentTask=Done\r\n"), std::string::npos) << ReadFile(statusPath);

    // A record still posted when the writer goes is written then.
    {
        StatusUpdate status(MString(job.c_str()), &FakeTicks);
        status.WriteStatus("Starting Backup", -1, 0);
        // No wait follows: the end of the scope has to write what is still posted before the
        // thread goes.
        status.PostFullStatus(1, 2, 3, "/src/last", "Copying Files", 4);
    }
    EXPECT_NE(ReadFile(statusPath).find("CurrentFile=/src/last\r\n"), std::string::npos) << ReadFile(statusPath);
}

// What a reader takes a record's task for, with and without an engine: an
// unfinished task with none is a run killed before its last status.
struct ShownTaskCase {
    // One reading of a record: the task in it, whether an engine runs, and the task to be shown.
    const char* name;
    const char* task;
    bool engineRuns;
    const char* shown;
};

void PrintTo(const ShownTaskCase& shown, std::ostream* out) { *out << shown.name; }

class ShownTaskTest : public ::testing::TestWithParam<ShownTaskCase> {};

TEST_P(ShownTaskTest, IsTheRecordsUnlessNoEngineEndedIt) {
    const Core::StringList record = Core::StringList::FromText(std::string("CurrentTask=") + GetParam().task + "\r\n");
    EXPECT_EQ(ShownTask(record, GetParam().engineRuns), GetParam().shown);
}

// Without an engine Done, Failed and Starting Verify stand as they are, the last because a verify
// run is to follow. Copying Files and Waiting are shown as Failed, since nobody is left to finish
// them.
INSTANTIATE_TEST_SUITE_P(
    Records, ShownTaskTest,
    ::testing::Values(ShownTaskCase{"CopyingWithAnEngine", "Copying Files", true, "Copying Files"},
                      ShownTaskCase{"CopyingWithoutOne", "Copying Files", false, "Failed"},
                      ShownTaskCase{"WaitingWithoutOne", "Waiting", false, "Failed"},
                      ShownTaskCase{"DoneWithoutOne", "Done", false, "Done"},
                      ShownTaskCase{"FailedWithoutOne", "Failed", false, "Failed"},
                      ShownTaskCase{"HandedToItsVerifyRun", "Starting Verify", false, "Starting Verify"}),
    [](const ::testing::TestParamInfo<ShownTaskCase>& info) { return std::string(info.param.name); });

TEST_F(StatusFileTest, ALeftOverUnfinishedRunIsRewrittenAsFailedAndTheRestKept) {
    StatusUpdate status(MString(job.c_str()), FakeTicks);
    const std::string left = "CurrentTask=Copying Files\r\nStartTick=7\r\nTimeStamp=9\r\n";
    // The record is laid down by hand after the writer was made, as if an earlier run had left it.
    CoreTest::WriteFile(statusPath, left);
    status.EndLeftOverRun();
    // The task alone changes; the old ticks stay, though the writer has its own start tick.
    EXPECT_EQ(ReadFile(statusPath), "CurrentTask=Failed\r\nStartTick=7\r\nTimeStamp=9\r\n");
    // Records of a finished or handed-over run must come through byte for byte.
    for (const char* ended : {"CurrentTask=Done\r\nStartTick=7\r\n", "CurrentTask=Starting Verify\r\n"}) {
        CoreTest::WriteFile(statusPath, ended);
        status.EndLeftOverRun();
        EXPECT_EQ(ReadFile(statusPath), ended);
    }
}

class ActionFileTest : public ::testing::Test {
protected:
    // Plays the part of the watcher who answers; an earlier answer is overwritten. Binary mode
    // keeps the line ends as given.
    void WriteAction(const std::string& text) { std::ofstream(actionPath, std::ios::binary) << text; }

    CoreTest::TempFolder folder;
    std::string job = folder / "daily.xml";
    std::string actionPath = folder / "daily.action";
    std::string requestPath = folder / "daily.request";
    // Initialised from job, so it has to stay below it.
    UserInteraction interaction{MString(job.c_str())};
};

TEST_F(ActionFileTest, RequestByteForByte) {
    interaction.WriteRequest("Next Volume.", "Please insert a new media in /media/ann");
    EXPECT_EQ(ReadFile(requestPath), "Title=Next Volume.\r\nRequest=Please insert a new media in /media/ann\r\n");
}

TEST_F(ActionFileTest, ReadActionTakesTheFirstLineAndKeepsTheCase) {
    WriteAction("Action=stop\r\n");
    EXPECT_EQ(interaction.ReadAction(false, false), MString("stop"));
    // The key is matched in either case and a bare line feed ends a line too, so ACTION=Pause is
    // found on the second line; the Action=Stop after it is ignored. The value keeps its case, on
    // which the answers in Notify depend.
    WriteAction("Other=1\nACTION=Pause\r\nAction=Stop\r\n");
    EXPECT_EQ(interaction.ReadAction(false, false), MString("Pause"));
    EXPECT_EQ(::access(actionPath.c_str(), F_OK), 0);
    // The second argument removes the file once it is read. The read before left it in place, and
    // the one after finds nothing and gives an empty text without waiting.
    EXPECT_EQ(interaction.ReadAction(false, true), MString("Pause"));
    EXPECT_EQ(::access(actionPath.c_str(), F_OK), -1);
    EXPECT_EQ(interaction.ReadAction(false, true), MString(""));
}

TEST_F(ActionFileTest, ReadActionWaitsForTheFile) {
    std::thread answer([&] {
        // Long enough for the read below to begin while the file is still missing, so it really
        // has to wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        WriteAction("Action=Continue\r\n");
    });
    EXPECT_EQ(interaction.ReadAction(true, true), MString("Continue"));
    answer.join();
    EXPECT_EQ(::access(actionPath.c_str(), F_OK), -1);
}

TEST_F(ActionFileTest, RequestNotifyAnswersContinueOrCancelled) {
    // The answer lies ready before the request is made; otherwise Notify would wait for one. It
    // returns 0 for Continue.
    WriteAction("Action=Continue\r\n");
    EXPECT_EQ(interaction.Notify(MediaObserver::kRequest, "Next Volume.", "Please insert a new media in /m"), 0);
    EXPECT_EQ(ReadFile(requestPath), "Title=Next Volume.\r\nRequest=Please insert a new media in /m\r\n");
    // Anything but the exact word Continue cancels, be it another action, lower case or no value,
    // and the file is taken away each time so that it cannot answer the next request.
    for (const char* answer : {"Action=Stop\r\n", "Action=continue\r\n", "Action=\r\n"}) {
        WriteAction(answer);
        EXPECT_EQ(interaction.Notify(MediaObserver::kRequest, "t", "r"), 1) << answer;
        EXPECT_EQ(::access(actionPath.c_str(), F_OK), -1);
    }
    // Status notices are not its business: it answers 0 and does not wait, though no action file
    // is there.
    EXPECT_EQ(interaction.Notify(MediaObserver::kStatus, "t", "r"), 0);
}

TEST_F(ActionFileTest, StatusNotifyWritesTheTaskAndReadsTheAction) {
    // Needed first, because the status writer reads the action through the process-wide
    // interaction and not through the fixture's own.
    CreateUserInteraction(MString(job.c_str()));
    StatusUpdate status(MString(job.c_str()));
    struct Case {
        const char* action;
        int answer;
    };
    // Stop_After_Erase gives 2 and Stop gives 1. Everything else goes on with 0, including stop in
    // lower case, as the case counts here.
    for (const Case& c : {Case{"Action=Stop_After_Erase\r\n", 2}, Case{"Action=Stop\r\n", 1},
                          Case{"Action=Pause\r\n", 0}, Case{"Action=stop\r\n", 0}}) {
        WriteAction(c.action);
        EXPECT_EQ(status.Notify(MediaObserver::kStatus, "42", "Erasing"), c.answer) << c.action;
        EXPECT_EQ(::access(actionPath.c_str(), F_OK), -1) << "consumed and lost: " << c.action;
    }
    const std::string record = ReadFile(folder / "daily.status");
    // The first text of the notice is taken as the progress and the second as the task. Below,
    // "abc" is no number and becomes 0.
    EXPECT_EQ(record.find("CurrentTask=Erasing\r\nProgress=42\r\n"), 0u) << record;
    status.Notify(MediaObserver::kStatus, "abc", "Burning");
    EXPECT_EQ(ReadFile(folder / "daily.status").find("CurrentTask=Burning\r\nProgress=0\r\n"), 0u);
    // The counterpart of the test above: requests are left to UserInteraction, so the status
    // writer answers 0.
    EXPECT_EQ(status.Notify(MediaObserver::kRequest, "1", "x"), 0);
    DestroyUserInteraction();
    EXPECT_EQ(GetUserInteraction(), nullptr);
}

TEST_F(ActionFileTest, WatchersReadTheEnginesFilesAndTheEngineReadsTheirAnswers) {
    interaction.WriteRequest("Next Volume.", "Insert disc 2");
    Core::StringList request;
    ASSERT_TRUE(ReadJobSideFile(requestPath, request));
    // Asked for in lower case although the file says Title; readers need not match the case of a
    // key.
    EXPECT_EQ(request.Value("title"), "Next Volume.");
    EXPECT_EQ(request.Value("Request"), "Insert disc 2");
    // A missing file is reported by the return value, so a watcher can poll before the engine has
    // written anything.
    EXPECT_FALSE(ReadJobSideFile(folder / "missing.status", request));
    ASSERT_TRUE(WriteJobAction(actionPath, "Stop"));
    EXPECT_EQ(ReadFile(actionPath), "Action=Stop\r\n");
    // Closes the circle: what the watcher wrote is what the engine reads, and reading it removes
    // the file.
    EXPECT_EQ(interaction.ReadAction(false, true), MString("Stop"));
    EXPECT_FALSE(WriteJobAction(folder / "no such folder/daily.action", "Continue"));
}

TEST(StatusWritersTest, ProcessWidePairIsReplacedAndDestroyed) {
    // Just the paths are asked for and no record is written, so the folder /jobs need not exist.
    CreateStatusUpdate("/jobs/a.xml");
    ASSERT_NE(GetStatusUpdate(), nullptr);
    EXPECT_EQ(GetStatusUpdate()->Path(), "/jobs/a.status");
    // A second call replaces the first writer without a destroy in between, and the getter must
    // give the new one. After the destroy it gives null, which callers have to expect.
    CreateStatusUpdate("/jobs/b.xml");
    EXPECT_EQ(GetStatusUpdate()->Path(), "/jobs/b.status");
    DestroyStatusUpdate();
    EXPECT_EQ(GetStatusUpdate(), nullptr);
    CreateUserInteraction("/jobs/b.xml");
    EXPECT_EQ(GetUserInteraction()->ActionPath(), "/jobs/b.action");
    DestroyUserInteraction();
}

}  // namespace
