// The calendar functions and the option lists.
#include "OptionList.h"
#include "ScheduleTestSupport.h"

#include <gtest/gtest.h>

namespace {

using SchedTest::At;
using SchedTest::Text;

// Pins down the calendar functions on SYSTEMTIME values, from comparing and adding to reading
// texts, and then the option lists that hold a schedule's settings. At turns a text into a
// SYSTEMTIME and Text turns one back, so inputs and results read as dates. The tests share no
// state and can run in any order. Only the test that reads partial texts needs a fixed clock,
// because there the current time fills the gaps.
TEST(Calendar, CompareStopsAtTheFieldAskedFor) {
    const SYSTEMTIME a = At("2026-12-15 10:20:30.100");
    const SYSTEMTIME b = At("2026-12-15 10:20:31.000");
    // The seconds decide, 30 against 31, before the milliseconds are reached, though those (100
    // against 0) point the other way.
    EXPECT_EQ(CompareSystemTime(a, b, 0, 1), -1);
    EXPECT_EQ(CompareSystemTime(b, a, 0, 1), 1);
    EXPECT_EQ(CompareSystemTime(a, b, 0, 3), 0) << "equal down to the minute";
    // A nonzero third argument picks one field and ignores the larger ones: 100 against 0 gives 1,
    // the opposite of the full comparison above.
    EXPECT_EQ(CompareSystemTime(a, b, 1, 0), 1) << "milliseconds alone";
    EXPECT_EQ(CompareSystemTime(a, b, 5, 0), 0) << "the day alone";
    EXPECT_EQ(CompareSystemTimeTime(a, b, 1), -1);
    EXPECT_EQ(CompareSystemTimeTime(a, b, 3), 0);
    EXPECT_EQ(CompareSystemTimeDate(At("2026-12-15"), At("2026-12-31"), 5), -1);
    // Stopping at the month makes 15 and 31 December equal; stopping at the day does not.
    EXPECT_EQ(CompareSystemTimeDate(At("2026-12-15"), At("2026-12-31"), 6), 0);
    SYSTEMTIME otherWeekday = a;
    otherWeekday.wDayOfWeek = 6;
    EXPECT_EQ(CompareSystemTime(a, otherWeekday, 0, 1), 0) << "the day of the week never counts";
}

// Unit 0 means days and goes to SystemTimeAddDays; 1 to 4 are milliseconds, seconds, minutes and
// hours. The day of the week counts from Sunday as 0.
struct AddCase {
    const char* start;
    int unit;
    int amount;
    const char* result;
    int dayOfWeek;
};

TEST(Calendar, AddingKeepsWholeSecondsAndSetsTheDayOfWeek) {
    // The rows cross a year, a leap day and a month's end. The start's milliseconds are dropped,
    // not carried: 23:59:59.900 plus one second is 00:00:00, where rounding the sum would give
    // 00:00:01. An amount in milliseconds is rounded to whole seconds, so 499 adds nothing and 500
    // adds one second.
    const AddCase cases[] = {
        {"2026-12-31 23:59:59", 0, 1, "2027-01-01 23:59:59", 5},
        {"2028-02-28 10:00:00", 0, 1, "2028-02-29 10:00:00", 2},
        {"2027-02-28 10:00:00", 0, 1, "2027-03-01 10:00:00", 1},
        {"2026-12-15 10:00:00", 0, -15, "2026-11-30 10:00:00", 1},
        {"2026-12-15 23:59:59.900", 2, 1, "2026-12-16 00:00:00", 3},
        {"2026-12-15 10:00:00", 3, 90, "2026-12-15 11:30:00", 2},
        {"2026-12-15 10:00:00", 4, -11, "2026-12-14 23:00:00", 1},
        {"2026-12-15 10:00:00", 1, 499, "2026-12-15 10:00:00", 2},
        {"2026-12-15 10:00:00", 1, 500, "2026-12-15 10:00:01", 2},
    };
    for (const AddCase& c : cases) {
        const SYSTEMTIME result = c.unit == 0 ? SystemTimeAddDays(At(c.start), c.amount)
                                              : SystemTimeAddInterval(At(c.start), c.unit, c.amount);
        EXPECT_EQ(Text(result), c.result) << c.start << " + " << c.amount << " of unit " << c.unit;
        // The weekday has to move with the date: 31 December 2026 is a Thursday (4), so one day
        // later must give 5.
        EXPECT_EQ(result.wDayOfWeek, c.dayOfWeek) << c.result;
        EXPECT_EQ(result.wMilliseconds, 0);
    }
}

TEST(Calendar, DifferencesAreTruncatedTowardZero) {
    const SYSTEMTIME a = At("2026-12-15 10:00:00.900");
    const SYSTEMTIME b = At("2026-12-15 10:01:59");
    // The .900 is left out before subtracting: the true distance is 118.1 seconds, yet 119 is
    // expected.
    EXPECT_EQ(SystemTimeDiff(a, b, 2), 119);
    EXPECT_EQ(SystemTimeDiff(a, b, 1), 119000);
    EXPECT_EQ(SystemTimeDiff(a, b, 3), 1);
    // 119 seconds are 1.98 minutes, cut to 1 forward and to -1 backward, not down to -2.
    EXPECT_EQ(SystemTimeDiff(b, a, 3), -1);
    // Counting the .900 would leave the distance just short of 8760 hours and truncate it to 8759.
    EXPECT_EQ(SystemTimeDiff(a, At("2027-12-15 10:00:00"), 4), 365 * 24);
}

TEST(Calendar, TextsAreLaidOverTheCurrentTime) {
    SchedTest::FixedClock clock(At("2026-12-15 09:15:20.300"));
    EXPECT_EQ(Text(SystemTimeFromString("2027-01-04", "10:30:00")), "2027-01-04 10:30:00");
    EXPECT_EQ(Text(SystemTimeFromString(nullptr, nullptr)), "2026-12-15 09:15:20");
    EXPECT_EQ(SystemTimeFromString(nullptr, nullptr).wMilliseconds, 0);
    // A middle field is taken only when a second separator follows it, so month 12 and minute 15
    // stay the clock's.
    EXPECT_EQ(Text(SystemTimeFromString("2027-05", "10:30")), "2027-12-15 10:15:20");
    EXPECT_EQ(Text(SystemTimeFromString("", "7:8:9x")), "2026-12-15 07:08:09");
    // Fields without digits become 0 and do not fall back to the clock. The result can therefore
    // be no real date, such as month 0.
    EXPECT_EQ(Text(SystemTimeFromString("2027-xx-3", "  :  :  ")), "2027-00-03 00:00:00");
    EXPECT_EQ(SystemTimeFromString("2027-01-04", nullptr).wDayOfWeek, 2) << "the day of the week stays today's";
    // Six characters and 26 zeros put the 45 at positions 33 and 34. The expected 00 seconds show
    // that the text is cut before them.
    const std::string longTime = "10:30:" + std::string(26, '0') + "45";  // the seconds lie past 31 characters
    EXPECT_EQ(Text(SystemTimeFromString(nullptr, longTime.c_str())), "2026-12-15 10:30:00");
}

TEST(Calendar, ValidityOfTextsAndFields) {
    EXPECT_TRUE(ScheduleTextIsValid(nullptr, ':'));
    EXPECT_TRUE(ScheduleTextIsValid("", ':'));
    EXPECT_TRUE(ScheduleTextIsValid("10:30", ':'));
    EXPECT_TRUE(ScheduleTextIsValid("10:30:00", ':'));
    // SystemTimeFromString reads this same text as midnight, so only this check tells a blank time
    // from a real 00:00:00.
    EXPECT_FALSE(ScheduleTextIsValid("  :  :  ", ':'));
    EXPECT_FALSE(ScheduleTextIsValid("10::00", ':'));
    EXPECT_FALSE(ScheduleTextIsValid("2026-12-", '-'));
    EXPECT_TRUE(SystemTimeIsValid(At("2028-02-29 23:59:59")));
    EXPECT_FALSE(SystemTimeIsValid(At("2027-02-29 10:00:00")));
    EXPECT_FALSE(SystemTimeIsValid(At("2026-13-01 10:00:00")));
    EXPECT_FALSE(SystemTimeIsValid(At("2026-12-15 10:60:00")));
}

TEST(OptionLists, LookupsFindTheFirstKeyIgnoringCase) {
    OptionList list;
    list.Append("Type", "Daily");
    list.Append("type", "weekly");
    // A null value is kept as an empty text, which keeps a key without a value distinct from a
    // missing key, whose lookup gives null.
    list.Append("args", nullptr);
    EXPECT_STREQ(list.GetValue("TYPE"), "Daily");
    EXPECT_STREQ(list.GetValue("args"), "");
    EXPECT_EQ(list.GetValue("missing"), nullptr);
    list.Find("type")->Remove();
    EXPECT_STREQ(list.GetValue("type"), "weekly");
    OptionList copy;
    copy.Append("stale", "x");
    // Init replaces what the list held, hence the stale key, and keeps the order of the source.
    copy.Init(list);
    EXPECT_EQ(copy.GetValue("stale"), nullptr);
    EXPECT_STREQ(copy.First()->Key(), "type");
    EXPECT_STREQ(copy.Last()->Key(), "args");
}

TEST(OptionLists, EqualsLooksUpOnlyItsOwnKeys) {
    OptionList running;
    running.Append("type", "Daily");
    running.Append("starttime", "10:00:00");
    OptionList reread;
    reread.Append("starttime", "10:00:00");
    reread.Append("type", "daily");
    reread.Append("completiondate", "2026-12-15");
    // Equals gives 0 for equal and 1 for different. It goes through its own keys only, so swapping
    // the two lists can change the answer.
    EXPECT_EQ(running.Equals(&reread), 0) << "keys in any order, values in any case, extra keys of the other";
    EXPECT_EQ(reread.Equals(&running), 1) << "the completion date is missing from the running list";
    EXPECT_EQ(running.Equals(nullptr), 1);
    reread.Find("starttime")->Remove();
    reread.Append("starttime", "11:00:00");
    EXPECT_EQ(running.Equals(&reread), 1);
}

TEST(OptionLists, IteratorEndsWhenItsItemIsRemoved) {
    OptionList list;
    list.Append("a", "1");
    list.Append("b", "2");
    list.Append("c", "3");
    OptionListIterator walk(list);
    EXPECT_STREQ(walk.Current()->Key(), "a");
    EXPECT_STREQ(walk.Next()->Key(), "b");
    EXPECT_STREQ(walk.Previous()->Key(), "a");
    // Removing the item the iterator stands on ends the walk, even though the list itself now
    // links a to c.
    walk.Next()->Remove();
    EXPECT_EQ(walk.Next(), nullptr);
    EXPECT_STREQ(list.First()->Next()->Key(), "c");
}

}  // namespace
