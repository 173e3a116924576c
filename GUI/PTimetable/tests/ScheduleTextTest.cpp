// The rule ids, the job-runner argument and the start-time spinner.
#include "Platform/ProcessLauncher.h"
#include "ScheduleText.h"

#include <gtest/gtest.h>

using namespace Timetable;

// Pins the exact text that three helpers return for fixed inputs: rule ids, the argument string
// for the job runner, and a start time after one spinner step. Ids and arguments are checked
// directly or from a local table, while the spinner cases are parameters that each run as a test
// of their own. No state is shared between tests.
TEST(RuleIds, ThreeDigitsUpTo999AndTheNextAfterTheHighest) {
    EXPECT_EQ(RuleId(1), "001");
    EXPECT_EQ(RuleId(10), "010");
    EXPECT_EQ(RuleId(999), "999");
    EXPECT_EQ(RuleId(1000), "1000");
    EXPECT_EQ(NextRuleId({}), "001");
    EXPECT_EQ(NextRuleId({"001", "003"}), "004");  // 003 stays, nothing is taken for the new rule
    // An id that is no number is passed over, so the highest is still 009.
    EXPECT_EQ(NextRuleId({"001", "x", "009"}), "010");
    EXPECT_EQ(NextRuleId({"999"}), "1000");
}

TEST(JobRunArguments, TheJobFileIsQuotedWhenItWouldSplit) {
    const struct {
        const char* job;
        const char* id;
        const char* arguments;
    } table[] = {
        {"Offsite", "001", "Offsite.xml -r001"},
        {"New Job", "001", R"("New Job.xml" -r001)"},
        {"Nightly", "002", "Nightly.xml -r002"},
        {R"(say "hi")", "003", R"("say \"hi\".xml" -r003)"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(JobRunArguments(row.job, row.id), row.arguments) << row.job;
        // Splitting the line again must give back the job's name unchanged, so the escaped quotes
        // of say "hi" have to survive the round trip.
        EXPECT_EQ(Core::Platform::SplitCommandLine("\"/opt/cwjob\" " + JobRunArguments(row.job, row.id)),
                  (std::vector<std::string>{"/opt/cwjob", std::string(row.job) + ".xml", std::string("-r") + row.id}));
    }
}

struct SpinnerCase {
    const char* name;
    const char* text;
    int caret;
    bool up;
    const char* stepped;
};

class Spinner : public ::testing::TestWithParam<SpinnerCase> {};

TEST_P(Spinner, StepsThePlaceOfTheCaretWithCarries) {
    const SpinnerCase& c = GetParam();
    EXPECT_EQ(StepStartTime(c.text, c.caret, c.up), c.stepped);
}

// A minute or second that borrows lands on 50, not 59: 00:00:00 stepped down at caret 6 gives
// 23:50:50. The third argument turns each name into a test name, so names must be unique and hold
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    StartTime, Spinner,
    ::testing::Values(SpinnerCase{"DownOnTheSecondsOfMidnightBorrowsTwice", "00:00:00", 6, false, "23:50:50"},
                      SpinnerCase{"UpOnTheMinutesCarriesIntoTheHour", "10:55:00", 3, true, "11:00:00"},
                      SpinnerCase{"UpOnTheHoursWrapsAtMidnight", "23:00:00", 0, true, "00:00:00"},
                      SpinnerCase{"UpOnTheSecondsInTheMiddle", "08:15:20", 7, true, "08:15:30"},
                      SpinnerCase{"AnUnfilledFieldStartsFromMinusOne", "  :  :  ", 0, true, "23:50:50"},
                      SpinnerCase{"TextWithoutColonsReadsAsHoursOnly", "7", 4, false, "06:50:50"},
                      SpinnerCase{"FarOutNumbersWrap", "99999999999999999999:-5:77", 6, true, "23:50:00"}),
    [](const ::testing::TestParamInfo<SpinnerCase>& info) { return std::string(info.param.name); });
