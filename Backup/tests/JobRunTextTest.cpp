/*
 * Checks the functions that word a run's results: session number, elapsed time, summary, starting
 * point, failure text, throughput and progress. They are called directly with fixed numbers, so
 * the expected texts are exact; StartedFrom also gets a small job tree built in memory. The last
 * test reads real files from a temporary folder through ReadVolumeBack.
 */
#include "JobNode.h"
#include "JobRunText.h"
#include "VerifyVolume.h"

#include "TempFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using Core::MString;

// The sum wraps at 32 bits, is reduced modulo 90000000 and lifted by 10000000, so it stays between
// 10000000 and 99999999. Tick 0 gives 29837821; a sum of exactly 90000000 gives the lowest number.
TEST(JobRunText, SessionNumberHasEightDigitsAlsoWhereTheTickWraps) {
    struct Case {
        uint32_t tick;
        uint32_t session;
    };
    const Case cases[] = {
        {0, 19837821 % 90000000 + 10000000},
        {90000000 - 19837821, 10000000},
        {UINT32_MAX, (19837820u % 90000000u) + 10000000u},  // tick + 19837821 wraps to 19837820
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SessionNumber(c.tick), c.session) << c.tick;
        EXPECT_GE(SessionNumber(c.tick), 10000000u);
        EXPECT_LE(SessionNumber(c.tick), 99999999u);
    }
}

// Half a second rounds up, so 499 ms is 0 and 500 ms is 1. Whole days drop out: 25 hours show as
// 01:00:00.
TEST(JobRunText, ElapsedRoundsToTheSecondAndKeepsOnlyTheTimeOfADay) {
    struct Case {
        uint32_t ms;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00:00"},         {499, "00:00:00"},       {500, "00:00:01"},
        {65000, "00:01:05"},     {3599499, "00:59:59"},   {90000000, "01:00:00"},  // 25 hours
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(ElapsedText(c.ms).view()), c.text) << c.ms;
}

TEST(JobRunText, SummaryOfABackupAndOfAVerifyRun) {
    // 1234567 bytes are 1205.6 KB, shown as 1 206 with a blank between the thousands. A verify run
    // leaves out the size and the files.
    EXPECT_EQ(std::string(SummaryText(false, 1234567, 12, 65000).view()),
              " [Copied: 1 206 KB  Files: 12  Time: 00:01:05]");
    EXPECT_EQ(std::string(SummaryText(false, 0, 0, 100).view()), " [Copied: 0 KB  Files: 0  Time: 00:00:00]");
    EXPECT_EQ(std::string(SummaryText(true, 1234567, 12, 65000).view()), " [Time: 00:01:05]");
}

TEST(JobRunText, StartedFromNamesTheFirstSourceOrTheBackup) {
    JobNodeRef job(new JobNode("daily", NodeRef()));
    // The job has no such node yet, so an invalid reference is passed and must give an empty text.
    EXPECT_EQ(std::string(StartedFrom(NodeRef(), job->FindNode(MString("Sources/include"), false)).view()), "");
    const NodeRef include = job->AddNode(Core::MPathString("Sources/include"), MString(""));
    // Each node hangs itself under the parent it is given. The value "include" marks a source;
    // levels without it merely lead there.
    const NodeRef top(new JobNode("file:///", include));
    const NodeRef home(new JobNode("home", top));
    NodeRef(new JobNode("ann", home));  // a level that is no source
    const NodeRef work(new JobNode("work", top));
    NodeRef(new JobNode("reports", work, "include"));
    NodeRef(new JobNode("letters", home, "include"));  // made after /work/reports, met before it
    EXPECT_EQ(std::string(StartedFrom(NodeRef(), include).view()), "/home/letters");

    // A From node takes precedence: its value is returned whole and the sources are not consulted.
    const NodeRef from = job->AddNode(Core::MPathString("From"), MString("file:///backups/daily.cwa"));
    EXPECT_EQ(std::string(StartedFrom(from, include).view()), "file:///backups/daily.cwa");
}

// Leading fields are dropped while they consist of digits alone and end in a comma. In "12,3a,b"
// the 12 goes and 3a stops it; "2025 plans" is not all digits, so nothing goes. The line end is
// cut as well.
TEST(JobRunText, FailureTextDropsTheChainOfCodes) {
    struct Case {
        const char* message;
        const char* text;
    };
    const Case cases[] = {
        {"78613236,46228652,55122799,Write failed: /t/a, No space left on device\r\n",
         "Write failed: /t/a, No space left on device"},
        {"Not found", "Not found"},
        {"12,3a,b", "3a,b"},
        {"2025 plans, kept", "2025 plans, kept"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(FailureText(c.message).view()), c.text) << c.message;
}

TEST(JobRunText, ThroughputCaption) {
    // 2048000 bytes are 2000 KB, and the rate shown is that of a full second, not the 2002 that
    // 0.999 s would give. No time at all gives 0 instead of a division by zero.
    EXPECT_EQ(std::string(ThroughputCaption(2048000, 1024000, 7, 999).view()),
              "2000 KB/s   2048000 -> 1024000   0.999secs   7files");
    EXPECT_EQ(std::string(ThroughputCaption(0, 0, 0, 0).view()), "0 KB/s   0 -> 0   0secs   0files");
}

// Bytes decide if both the done and the total are known, 50 of 200 being 25. If either is 0 the
// files decide, and with those missing too the answer is -1.
TEST(JobRunText, ProgressFromBytesThenFromFiles) {
    EXPECT_EQ(ProgressPercent(50, 200, 1, 10), 25);
    EXPECT_EQ(ProgressPercent(0, 200, 1, 10), 10);
    EXPECT_EQ(ProgressPercent(50, 0, 3, 4), 75);
    EXPECT_EQ(ProgressPercent(0, 0, 0, 0), -1);
    EXPECT_EQ(ProgressPercent(300, 200, 0, 0), 150);  // an estimate below the truth is not capped
}

TEST(VerifyVolume, ReadsAWholeVolumeAndNamesAMissingOne) {
    CoreTest::TempFolder folder;
    const std::string volume = folder.Path() + "/set-part002.cwa";
    std::ofstream(volume, std::ios::binary) << std::string(200000, 'x');
    std::string failure;
    EXPECT_TRUE(ReadVolumeBack(volume, failure)) << failure;
    // The file is missing at first and the failure must name it; created empty below, the same
    // path counts as readable.
    EXPECT_TRUE(ReadVolumeBack(folder.Path() + "/empty", failure) == false);
    EXPECT_NE(failure.find(folder.Path() + "/empty"), std::string::npos);
    std::ofstream(folder.Path() + "/empty", std::ios::binary);
    EXPECT_TRUE(ReadVolumeBack(folder.Path() + "/empty", failure));
}
