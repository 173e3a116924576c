// The next-run rules of every schedule type, on a fixed clock.
#include "ScheduleTestSupport.h"
#include "Schedule_Manager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using SchedTest::At;

// One row holds everything a run of NextRun needs. Its options are set in the order listed, and
// now and next are text that At can parse, except the word "none". The expected time has whole
// seconds, because the comparison drops milliseconds.
struct RuleCase {
    const char* name;
    const char* type;
    std::vector<std::pair<const char*, const char*>> options;
    const char* now;
    const char* next;  // "none" for no further run
};

// Every case runs at 10:00:00 unless it says otherwise; 2026-12-15 is a Tuesday.
const std::vector<std::pair<const char*, const char*>> kEveryDay = {
    {"starttime", "10:00:00"}, {"weekdays", "1"}, {"weekends", "1"}};

// Takes base by value, so kEveryDay stays unchanged for the other rows. The extra pairs go at the
// end and are therefore set last: kEveryDay with one enddate gives four options.
std::vector<std::pair<const char*, const char*>> With(std::vector<std::pair<const char*, const char*>> base,
                                                      std::vector<std::pair<const char*, const char*>> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Rows are built from kEveryDay, which must stay defined above them because objects in one file
// are initialized in order. Some results need working out. "2027-05" supplies only the year, so
// month and day come from now: 2027-12-15. "11:30" supplies only the hour, so 09:15:20 gives
// 11:15:20. The 31st, already past its start on August 31, skips September and lands on October
// 31. 9999-12-31 is a Friday, so a weekends-only rule finds no day before the calendar ends. A
// request at 09:00:00.700 is due a second later, which reads as 09:00:01.
const RuleCase kCases[] = {
    {"DailyBeforeStartRunsToday", "daily", kEveryDay, "2026-12-15 09:00:00", "2026-12-15 10:00:00"},
    {"DailyExactlyAtStartRunsAtOnce", "daily", kEveryDay, "2026-12-15 10:00:00.000", "2026-12-15 10:00:00"},
    {"DailyHalfASecondLateRunsTomorrow", "daily", kEveryDay, "2026-12-15 10:00:00.500", "2026-12-16 10:00:00"},
    {"DailyWeekdaysOnlySkipsTheWeekend", "daily", {{"starttime", "10:00:00"}, {"weekdays", "1"}, {"weekends", "0"}},
     "2026-12-19 11:00:00", "2026-12-21 10:00:00"},
    {"DailyWeekendsOnlyWaitsForSaturday", "daily", {{"starttime", "10:00:00"}, {"weekdays", "0"}, {"weekends", "1"}},
     "2026-12-15 09:00:00", "2026-12-19 10:00:00"},
    {"DailyNeitherNeverRuns", "daily", {{"starttime", "10:00:00"}, {"weekdays", "0"}, {"weekends", "x"}},
     "2026-12-15 09:00:00", "none"},
    {"DailyEndDateIsInclusive", "daily", With(kEveryDay, {{"enddate", "2026-12-15"}}), "2026-12-15 09:00:00",
     "2026-12-15 10:00:00"},
    {"DailyPastTheEndDateNeverRuns", "daily", With(kEveryDay, {{"enddate", "2026-12-15"}}), "2026-12-15 11:00:00",
     "none"},
    {"DailyFutureBeginDateStartsThere", "daily", With(kEveryDay, {{"begindate", "2027-01-04"}}), "2026-12-15 11:00:00",
     "2027-01-04 10:00:00"},
    {"DailyFutureBeginOnASaturdayWaitsForMonday", "daily",
     {{"starttime", "10:00:00"}, {"weekdays", "1"}, {"weekends", "0"}, {"begindate", "2027-01-02"}},
     "2026-12-15 09:00:00", "2027-01-04 10:00:00"},
    {"DailyBeginDateWithOneDashTakesTheYearOnly", "daily", With(kEveryDay, {{"begindate", "2027-05"}}),
     "2026-12-15 09:00:00", "2027-12-15 10:00:00"},
    {"DailyStartTimeWithOneColonTakesTheHourOnly", "daily", {{"starttime", "11:30"}, {"weekdays", "1"}, {"weekends", "1"}},
     "2026-12-15 09:15:20", "2026-12-15 11:15:20"},
    {"InvalidMonthNeverRuns", "daily", With(kEveryDay, {{"begindate", "2026-13-01"}}), "2026-12-15 09:00:00", "none"},
    {"InvalidDayNeverRuns", "daily", With(kEveryDay, {{"enddate", "2027-02-30"}}), "2026-12-15 09:00:00", "none"},
    {"InvalidHourNeverRuns", "daily", {{"starttime", "25:00:00"}, {"weekdays", "1"}, {"weekends", "1"}},
     "2026-12-15 09:00:00", "none"},
    {"UnfilledStartTimeNeverRuns", "daily", {{"starttime", "  :  :  "}, {"weekdays", "1"}, {"weekends", "1"}},
     "2026-12-15 09:00:00", "none"},
    {"DailyPastTheLastCalendarDayNeverRuns", "daily",
     {{"starttime", "10:00:00"}, {"weekdays", "0"}, {"weekends", "1"}, {"begindate", "9999-12-31"},
      {"enddate", "9999-12-31"}},
     "2026-12-15 09:00:00", "none"},
    {"TypeInCapitalsIsDaily", "DAILY", kEveryDay, "2026-12-15 09:00:00", "2026-12-15 10:00:00"},
    {"WeeklyMondayWednesdayFriday", "weekly", {{"starttime", "10:00:00"}, {"daysoftheweek", "1,3,5"}},
     "2026-12-15 09:00:00", "2026-12-16 10:00:00"},
    {"WeeklyTodayAfterStartWaitsAWeek", "weekly", {{"starttime", "10:00:00"}, {"daysoftheweek", "2"}},
     "2026-12-15 10:00:01", "2026-12-22 10:00:00"},
    {"WeeklySevenNamesNoDay", "weekly", {{"starttime", "10:00:00"}, {"daysoftheweek", "7"}}, "2026-12-15 09:00:00", "none"},
    {"WeeklyWithoutDaysNeverRuns", "weekly", {{"starttime", "10:00:00"}}, "2026-12-15 09:00:00", "none"},
    {"MonthlyThirtyFirstSkipsShortMonths", "monthly", {{"starttime", "10:00:00"}, {"daysofthemonth", "31"}},
     "2026-08-31 11:00:00", "2026-10-31 10:00:00"},
    {"MonthlyToday", "monthly", {{"starttime", "10:00:00"}, {"daysofthemonth", "1,15"}}, "2026-12-15 09:00:00",
     "2026-12-15 10:00:00"},
    {"MonthlyNumbersOutOfRangeNameNoDay", "monthly", {{"starttime", "10:00:00"}, {"daysofthemonth", "0,32,x"}},
     "2026-12-15 09:00:00", "none"},
    {"MonthlyTwentyNinthInFebruaryOfALeapYear", "monthly", {{"starttime", "10:00:00"}, {"daysofthemonth", "29"}},
     "2028-02-01 09:00:00", "2028-02-29 10:00:00"},
    {"NowRunsASecondLaterIgnoringDates", "now", {{"begindate", "x"}, {"enddate", "2000-01-01"}},
     "2026-12-15 09:00:00.700", "2026-12-15 09:00:01"},
    {"NowWithACompletionDateHasRun", "now", {{"completiondate", "2026-12-15"}}, "2026-12-15 09:00:00", "none"},
    {"KillJobRunsASecondLater", "killjob", {{"starttime", "  :  :  "}}, "2026-12-15 23:59:59", "2026-12-16 00:00:00"},
    {"KillJobWithACompletionDateHasRun", "killjob", {{"completiondate", "x"}}, "2026-12-15 09:00:00", "none"},
    {"OtherWordNeverRuns", "hourly", kEveryDay, "2026-12-15 09:00:00", "none"},
    {"NeverNeverRuns", "Never", kEveryDay, "2026-12-15 09:00:00", "none"},
};

class ScheduleRulesTest : public ::testing::TestWithParam<RuleCase> {};

// The same instant is passed as an argument and set on the library's clock, so the result cannot
// depend on which of the two a rule reads. A nonzero result is turned into "none", which lets one
// comparison cover both a wrong date and a run that should not exist.
TEST_P(ScheduleRulesTest, NextRun) {
    const RuleCase& c = GetParam();
    const SYSTEMTIME now = At(c.now);
    SchedTest::FixedClock clock(now);
    Schedule* schedule = Schedule_Manager::instance()->create_schedule(c.type);
    for (const auto& [key, value] : c.options) schedule->SetOption(key, value);
    SYSTEMTIME next{};
    const int result = schedule->next_schedule(now, next);
    EXPECT_EQ(result == 0 ? SchedTest::Text(next) : std::string("none"), c.next);
    // The compared text carries no weekday, so it is checked separately against the one At derives
    // from the expected date. Without a run there is no weekday to check.
    if (result == 0) {
        EXPECT_EQ(next.wDayOfWeek, At(c.next).wDayOfWeek);
    }
    // The schedule is given back by hand, as nothing here does it on scope exit. The checks above
    // are EXPECTs, which carry on after a failure, so this line is still reached; a failing ASSERT
    // would skip it.
    schedule->release();
}

// The row's name ends the test's full name, as in Types/ScheduleRulesTest.NextRun/MonthlyToday.
// GoogleTest requires these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Types, ScheduleRulesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(ScheduleRules, InvalidFieldsAreReportedWithALine) {
    SchedTest::FixedClock clock(At("2026-12-15 09:00:00"));
    Schedule* schedule = Schedule_Manager::instance()->create_schedule("daily");
    schedule->SetOption("starttime", "  :  :  ");
    schedule->SetOption("weekdays", "1");
    // Lines from earlier tests share the same buffer, so it is emptied just before the call under
    // test.
    SchedTest::ClearLines();
    SYSTEMTIME next{};
    EXPECT_EQ(schedule->next_schedule(At("2026-12-15 09:00:00"), next), -1);
    // The search does not wait, so the line must be written before next_schedule returns. No dates
    // were set here, so it shows the default window, and the unfilled start time appears exactly
    // as given.
    EXPECT_NE(SchedTest::Lines().find(std::string("Schedule::next_schedule() [") + schedule->unique_id() +
                                      "] Invalid date or time [1900-01-01] [2100-12-31] [  :  :  ]!\n"),
              std::string::npos)
        << SchedTest::Lines();
    schedule->release();
}

TEST(ScheduleRules, UniqueIdsCountUpAndNewSchedulesCarryTheDefaultWindow) {
    Schedule* first = Schedule_Manager::instance()->create_schedule("daily");
    Schedule* second = Schedule_Manager::instance()->create_schedule("weekly");
    // Holds only while nothing else creates a schedule between the two calls above.
    EXPECT_EQ(std::stol(second->unique_id()), std::stol(first->unique_id()) + 1);
    EXPECT_STREQ(first->GetOption("begindate"), "1900-01-01");
    EXPECT_STREQ(first->GetOption("enddate"), "2100-12-31");
    EXPECT_STREQ(second->GetOption("type"), "weekly");
    // An option that was never set reads as null, not as an empty string.
    EXPECT_EQ(first->GetOption("starttime"), nullptr);
    first->release();
    second->release();
}

}  // namespace

namespace {

// Equality is one-sided: the left schedule's options must match on the right, but extras on the
// right do not count. With process set only on reread, running == reread gives 1 while reread ==
// running gives 0, so swapping the operands can change the answer. The types "daily" and "DAILY"
// also count as equal.
TEST(ScheduleRules, SchedulesCompareByTheirOwnOptionsAndSpanTheirWindow) {
    SchedTest::FixedClock clock(At("2026-12-15 09:00:00"));
    Schedule_Manager* manager = Schedule_Manager::instance();
    Schedule* running = manager->create_schedule("daily");
    Schedule* reread = manager->create_schedule("DAILY");
    for (Schedule* schedule : {running, reread}) {
        schedule->SetOption("starttime", "10:00:00");
        schedule->SetOption("begindate", "2026-12-01");
    }
    reread->SetOption("process", "/opt/other/cwjob");
    EXPECT_EQ(*running == *reread, 1);
    EXPECT_EQ(*reread == *running, 0);
    EXPECT_EQ(*reread != *running, 1);
    // The records of a run are no part of the rule, on either side.
    running->SetOption("completiondate", "2026-12-14");
    // The left side now has a completion time that the right side lacks, and the completion dates
    // differ. Either would break equality if these were compared like other options.
    running->SetOption("completiontime", "10:00:02");
    reread->SetOption("completiondate", "2026-12-15");
    EXPECT_EQ(*running == *reread, 1);
    EXPECT_EQ(SchedTest::Text(running->first_schedule()), "2026-12-01 10:00:00");
    // No enddate was set, so the last run combines the default 2100-12-31 with the start time.
    EXPECT_EQ(SchedTest::Text(running->last_schedule()), "2100-12-31 10:00:00");
    running->release();
    reread->release();
}

}  // namespace
