// The run days of the preview, from the real "libschedcore.so" of the
// program folder, and the preview without it.
#include "PreviewCalendar.h"
#include "RunDays.h"
#include "TimetableTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace Timetable;
using namespace TimetableTest;

namespace {

// Makes a rule that belongs to no job. The given values are added after the defaults and replace
// those of the same name. "Type" has no default here, so callers supply it.
JobNodeRef Rule(std::initializer_list<std::pair<const char*, const char*>> values) {
    JobNodeRef rule(new JobNode("001", NodeRef()));
    const std::pair<const char*, const char*> defaults[] = {
        {"StartTime", "08:00:00"}, {"BeginDate", "2024-01-01"}, {"EndDate", "2100-01-01"}, {"Weekdays", "1"},
        {"Weekends", "1"},         {"DaysOfTheWeek", "1"},      {"DaysOfTheMonth", "1"}};
    for (const auto& [name, value] : defaults) rule->AddNode(Core::MPathString(name), value);
    for (const auto& [name, value] : values) rule->AddNode(Core::MPathString(name), value);
    return rule;
}

// The days of month of year that rule runs on, asked from the first on.
std::set<int> RunDaysOf(RunDays& days, const JobNodeRef& rule, int year, int month) {
    std::set<int> found;
    // The loop ends when the date moves into the next month, which fits months of any length, such
    // as the 29 days of February 2024.
    for (QDate day(year, month, 1); day.month() == month; day = day.addDays(1))
        if (days.IsRunDay(day, rule)) found.insert(day.day());
    return found;
}

size_t Lines(const std::string& text, const std::string& part) {
    size_t lines = 0;
    // Counts the places where part occurs, so the result equals a number of lines only while part
    // stands at most once in a line.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++lines;
    return lines;
}

struct MonthCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> values;
    std::set<int> january;
};

class JanuaryOf2024 : public ::testing::TestWithParam<MonthCase> {};

}  // namespace

TEST_P(JanuaryOf2024, MarksTheDaysTheSchedulerRuns) {
    JobNodeRef rule = Rule({});
    for (const auto& [name, value] : GetParam().values) rule->AddNode(Core::MPathString(name), value);
    // A new object for each case starts without a mask, so no case can be answered with the days
    // of another.
    RunDays days;
    EXPECT_EQ(RunDaysOf(days, rule, 2024, 1), GetParam().january);
}

// January 1, 2024 is a Monday, so the days "1,3" give 1, 3, 8, 10 and so on. The begin and end
// dates count as run days themselves: 10 and 20 are both in the first set. Without weekends the
// 6th and 7th drop out, and the end date stops the row at 12. The names become parts of the test
// names and may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rules, JanuaryOf2024,
    ::testing::Values(
        MonthCase{"DailyFromTheTenthToTheTwentieth",
                  {{"Type", "Daily"}, {"BeginDate", "2024-01-10"}, {"EndDate", "2024-01-20"}},
                  {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        MonthCase{"WeeklyOnMondaysAndWednesdays",
                  {{"Type", "Weekly"}, {"DaysOfTheWeek", "1,3"}},
                  {1, 3, 8, 10, 15, 17, 22, 24, 29, 31}},
        MonthCase{"MonthlyOnTheFirstAndFifteenth", {{"Type", "Monthly"}, {"DaysOfTheMonth", "1,15"}}, {1, 15}},
        MonthCase{"DailyWithoutWeekends",
                  {{"Type", "Daily"}, {"Weekends", "0"}, {"EndDate", "2024-01-12"}},
                  {1, 2, 3, 4, 5, 8, 9, 10, 11, 12}},
        MonthCase{"Never", {{"Type", "Never"}}, {}}),
    [](const ::testing::TestParamInfo<MonthCase>& info) { return std::string(info.param.name); });

TEST(RunDays, BrowsingRefillsTheMaskOnlyOutsideItsWindowAndAPaintingTakesAtMostTwoCalls) {
    const JobNodeRef rule = Rule({{"Type", "Weekly"}, {"DaysOfTheWeek", "1,3"}});
    RunDays days;
    // The first question has no mask to use and costs one library call, which fills the mask from
    // the day asked for.
    EXPECT_TRUE(days.IsRunDay(QDate(2024, 1, 15), rule));
    EXPECT_EQ(days.LibraryCalls(), 1);
    EXPECT_TRUE(days.IsRunDay(QDate(2024, 1, 1), rule));  // before the mask: filled from there
    EXPECT_EQ(days.LibraryCalls(), 2);
    EXPECT_TRUE(days.IsRunDay(QDate(2024, 2, 5), rule));  // 35 days on: the same mask
    EXPECT_EQ(days.LibraryCalls(), 2);
    // Asking from February 1 on stays within reach of rule days worked out by the library: the 5th
    // is a Monday and the 7th a Wednesday, and the 29th, a Thursday, is left out.
    EXPECT_EQ(RunDaysOf(days, rule, 2024, 2), (std::set<int>{5, 7, 12, 14, 19, 21, 26, 28}));

    PreviewCalendar calendar(nullptr);
    calendar.resize(370, 190);
    calendar.SetMark(QPixmap(16, 16));
    // The test keeps references to days and rule. Both are declared before the calendar and
    // therefore outlive it.
    calendar.SetRunDayTest([&](QDate day) { return days.IsRunDay(day, rule); });
    for (int month : {1, 2, 3, 12}) {
        calendar.setCurrentPage(2024, month);
        // Dropping the mask before each painting makes the counts comparable. At least one call
        // shows that the painting asked for its days at all, and the limit of two rules out a call
        // for each day shown.
        days.Forget();
        const int before = days.LibraryCalls();
        calendar.grab();
        EXPECT_GE(days.LibraryCalls() - before, 1) << month;
        EXPECT_LE(days.LibraryCalls() - before, 2) << month;
    }

    // Another rule is never shown with the first one's days.
    const JobNodeRef monthly = Rule({{"Type", "Monthly"}, {"DaysOfTheMonth", "3"}});
    EXPECT_TRUE(days.IsRunDay(QDate(2024, 12, 3), monthly));  // a Tuesday
    EXPECT_FALSE(days.IsRunDay(QDate(2024, 12, 3), rule));
}

TEST(RunDays, WithoutTheLibraryNoDayIsMarkedAndTheFailureIsLoggedOnce) {
    const JobNodeRef rule = Rule({{"Type", "Daily"}});
    // The path names a library that is not there. Each walk through January asks 31 times, yet the
    // two walks together may leave a single line in the log.
    RunDays missing(Scratch() + "/libschedcore.so");
    EXPECT_TRUE(RunDaysOf(missing, rule, 2024, 1).empty());
    missing.Forget();  // tried again for the next rule: still missing, not logged again
    EXPECT_TRUE(RunDaysOf(missing, rule, 2024, 1).empty());
    EXPECT_EQ(Lines(ErrorLog(), "37662815,84700763,Unable to load libschedcore.so, "), 1u);

    JobNodeRef incomplete(new JobNode("002", NodeRef()));
    // With "Type" alone the rule lacks the other records the library call needs. The answer is
    // then "no run day" and a log entry that names the missing record.
    incomplete->AddNode(Core::MPathString("Type"), "Daily");
    RunDays days;
    EXPECT_FALSE(days.IsRunDay(QDate(2024, 1, 10), incomplete));
    EXPECT_EQ(Lines(ErrorLog(), "37662815,62873190,The rule has no StartTime"), 1u);
}
