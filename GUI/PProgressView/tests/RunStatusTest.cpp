// A status record as the page shows it.
#include "RunStatus.h"

#include <gtest/gtest.h>

using namespace JobStatus;

namespace {

struct StatusCase {
    const char* label;
    std::string record;
    uint32_t now;
    uint32_t loadTick;
    int64_t jobSize;
    bool fresh;
    int progress;
    const char* passed;
    const char* left;
    const char* written;
    const char* filesRate;
};

class StatusRecord : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusRecord, GivesTheLabelsAndTheGauge) {
    const StatusCase& c = GetParam();
    const RunDisplay shown = ReadStatus(Core::StringList::FromText(c.record), c.now, c.loadTick, c.jobSize);
    EXPECT_EQ(shown.fresh, c.fresh);
    if (!c.fresh) return;
    EXPECT_EQ(shown.progress, c.progress);
    EXPECT_EQ(shown.timePassed, c.passed);
    EXPECT_EQ(shown.timeLeft, c.left);
    EXPECT_EQ(shown.bytesWritten, c.written);
    EXPECT_EQ(shown.filesPerSecond, c.filesRate);
}

const std::string kStarted = "CurrentTask=Copying\r\nStartTick=1000\r\n";

INSTANTIATE_TEST_SUITE_P(
    Records, StatusRecord,
    ::testing::Values(
        StatusCase{"HalfwayByTheRunnersPercentage",
                   kStarted + "Progress=50\r\nBytesRead=2048\r\nBytesWritten=1536\r\nFilesRead=150\r\nTimeStamp=70000\r\n",
                   61000, 5000, 0, true, 50, "00:01:00", "00:00:58", "2 KB", "2/s"},
        StatusCase{"WrittenBeforeTheLoadIsStale", kStarted + "TimeStamp=4000\r\n", 61000, 5000, 0, false, 0, "", "", "",
                   ""},
        StatusCase{"AnEarlyTickIsFresh", kStarted + "TimeStamp=50\r\n", 61000, 5000, 0, true, 0, "00:01:00",
                   "01:40:00", "0 KB", "0/s"},
        // The tick count wrapped after the load: still later than it.
        StatusCase{"WrappedTickIsFresh", "CurrentTask=Copying\r\nTimeStamp=200\r\n", 300, 4294967000u, 0, true, 0,
                   "00:00:00", "00:00:00", "0 KB", "0/s"},
        // Only the end fills the gauge: a run past its estimate holds just
        // below, with its time left unknown rather than over.
        StatusCase{"PercentageAboveAHundredBeforeTheEndHoldsBelowFull",
                   kStarted + "Progress=250\r\nBytesRead=2048\r\nTimeStamp=70000\r\n", 61000, 5000, 0, true, 99,
                   "00:01:00", "N/A", "0 KB", "0/s"},
        // A step's own record (an erase, a wait) carries no counts: its
        // percentage stands, whole when the step is.
        StatusCase{"AStepsPercentageIsItsOwn", "CurrentTask=Erasing disc\r\nStartTick=1000\r\nProgress=250\r\nTimeStamp=70000\r\n",
                   61000, 5000, 0, true, 100, "00:01:00", "00:00:00", "0 KB", "0/s"},
        StatusCase{"AStaleEstimateReadPastIsNeitherFullNorOver",
                   kStarted + "BytesRead=354418688\r\nTimeStamp=70000\r\n", 61000, 5000, 300000000, true, 99,
                   "00:01:00", "N/A", "0 KB", "0/s"},
        // The share read, no more: a tenth read is 10, nothing read is 0.
        StatusCase{"ATenthReadIsTen", kStarted + "BytesRead=1024\r\nTimeStamp=70000\r\n", 61000, 5000, 10240, true, 10,
                   "00:01:00", "00:08:10", "0 KB", "0/s"},
        StatusCase{"NothingReadIsNothingDone", kStarted + "BytesRead=0\r\nTimeStamp=70000\r\n", 61000, 5000, 1048576,
                   true, 0, "00:01:00", "01:40:00", "0 KB", "0/s"},
        StatusCase{"NegativePercentageIsZero", kStarted + "Progress=-30\r\nTimeStamp=70000\r\n", 61000, 5000, 0, true,
                   0, "00:01:00", "01:40:00", "0 KB", "0/s"},
        StatusCase{"EveryByteOfTheJobSizeBeforeTheEndIsNotFull", kStarted + "BytesRead=4096\r\nTimeStamp=70000\r\n",
                   61000, 5000, 4096, true, 99, "00:01:00", "N/A", "0 KB", "0/s"},
        // The written count is read after the copied one and only when that one was a number.
        StatusCase{"AnUnreadableCopiedCountLeavesTheWrittenOneAtZero",
                   kStarted + "BytesRead=lots\r\nBytesWritten=8192\r\nTimeStamp=70000\r\n", 61000, 5000, 0, true, 0,
                   "00:01:00", "01:40:00", "0 KB", "0/s"},
        StatusCase{"AnUnreadableWrittenCountAloneIsZero",
                   kStarted + "BytesRead=8192\r\nBytesWritten=lots\r\nTimeStamp=70000\r\n", 61000, 5000, 0, true, 0,
                   "00:01:00", "01:40:00", "0 KB", "0/s"},
        StatusCase{"AWrittenCountInRealNumbersIsTruncated",
                   kStarted + "BytesRead=8192\r\nBytesWritten=10241.9\r\nTimeStamp=70000\r\n", 61000, 5000, 0, true,
                   0, "00:01:00", "01:40:00", "11 KB", "0/s"},
        // A run of 25 hours shows 25 hours, not one.
        StatusCase{"HoursGoPastADay", "CurrentTask=Copying\r\nStartTick=1\r\nProgress=99\r\nTimeStamp=99999999\r\n",
                   90000001, 5000, 0, true, 99, "25:00:00", "00:15:00", "0 KB", "0/s"},
        // Five million files: the count times 1000 goes past 32 bits and must not wrap round.
        StatusCase{"HugeCountsDoNotOverflow",
                   kStarted + "BytesRead=9000000000000000000\r\nBytesWritten=9000000000000000000\r\n"
                              "FilesRead=5000000\r\nTimeStamp=70000\r\n",
                   61000, 5000, INT64_MAX, true, 97, "00:01:00", "00:00:01", "8 789 062 500 000 000 KB", "83333/s"},
        StatusCase{"DoneFillsTheGauge", "CurrentTask=Done\r\nStartTick=1000\r\nProgress=80\r\nTimeStamp=70000\r\n",
                   61000, 5000, 0, true, 100, "00:01:00", "00:00:00", "0 KB", "0/s"}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.label); });

TEST(StatusRecord, ShortensLongFileNamesInTheMiddle) {
    EXPECT_EQ(ShortFileName(std::string(40, 'a')), std::string(40, 'a'));
    const std::string shortened = ShortFileName("/home/user/Documents/reports/2026/annual-summary-final.odt");
    EXPECT_EQ(shortened, "/home/user/Documen...l-summary-final.odt");
    EXPECT_EQ(shortened.size(), 40u);
}

TEST(StatusRecord, ClockTextNeverGoesBelowZero) {
    EXPECT_EQ(ClockText(-5000), "00:00:00");
    EXPECT_EQ(ClockText(3 * 3600000 + 61000), "03:01:01");
}

}  // namespace
