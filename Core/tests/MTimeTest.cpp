// Time values: text written and read back, day counts, shifting by spans and
// durations, comparisons, and the file-time conversions.
#include "IO/MFileTime.h"
#include "IO/MSystemTime.h"
#include "MStringInspect.h"
#include "Platform/WinTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <regex>

using namespace Core;
using CoreTest::FailureOf;

namespace {

// Builds the fields without checking them, so tests can pass a month 13 or a minute 60. The day of
// the week stays 0, and each value is cut to 16 bits.
SYSTEMTIME Fields(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(y);
    t.wMonth = static_cast<uint16_t>(mo);
    t.wDay = static_cast<uint16_t>(d);
    t.wHour = static_cast<uint16_t>(h);
    t.wMinute = static_cast<uint16_t>(mi);
    t.wSecond = static_cast<uint16_t>(s);
    t.wMilliseconds = static_cast<uint16_t>(ms);
    return t;
}

// Copies the characters, so the result stays valid after a temporary MString is gone.
std::string S(const MString& s) { return std::string(s.view()); }

// The fields that a reading of text gives, as "Y M D h m s ms".
std::string Read(const char* text) {
    const SYSTEMTIME t = MSystemTime(MString(text)).time;
    return std::to_string(t.wYear) + " " + std::to_string(t.wMonth) + " " + std::to_string(t.wDay) + " " +
           std::to_string(t.wHour) + " " + std::to_string(t.wMinute) + " " + std::to_string(t.wSecond) + " " +
           std::to_string(t.wMilliseconds);
}

// Runs the test body in a fixed time zone (a POSIX rule, so no zone files are
// needed): one hour east of UTC, two in summer.
class InCentralEurope : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        // The value is copied because setenv may invalidate the pointer from getenv. An empty
        // optional means that TZ was not set at all, which TearDown restores by unsetting it
        // rather than by setting an empty text.
        saved_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    void TearDown() override {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

}  // namespace

TEST(MSystemTimeText, WritesTheYearInFullAndTheRestWithTwoDigits) {
    EXPECT_EQ(S(MSystemTime(Fields(2024, 5, 7, 8, 9, 3)).ToString()), "2024-05-07 08:09:03");
    EXPECT_EQ(S(MSystemTime(Fields(2024, 5, 7, 8, 9, 3, 45)).ToStringMS()), "2024-05-07 08:09:03.045");
    // Milliseconds are written modulo 1000, so 1234 becomes 234 and nothing is carried into the
    // seconds.
    EXPECT_EQ(S(MSystemTime(Fields(2024, 5, 7, 8, 9, 3, 1234)).ToStringMS()), "2024-05-07 08:09:03.234");
    EXPECT_EQ(S(MSystemTime(Fields(5, 1, 2, 3, 4, 5)).ToString()), "5-01-02 03:04:05");
    EXPECT_EQ(S(MSystemTime().ToString()), "0-00-00 00:00:00");
    EXPECT_EQ(S(MSystemTime(Fields(2024, 5, 17, 10, 20, 30)).DateString()), "2024-05-17");
    EXPECT_EQ(S(MSystemTime(Fields(2024, 5, 17, 10, 20, 30)).TimeString()), "10:20:30");
    // Two digits are a minimum: a month of 123 is written whole, and an impossible date is written
    // as it stands.
    EXPECT_EQ(S(MSystemTime(Fields(2024, 123, 7)).ToString()), "2024-123-07 00:00:00");
}

// The last part of a date is its day and the last part of a time its seconds, so "2024-05" gives
// day 5 with month 0, and "10:30" gives second 30 with minute 0. A part with other characters in
// it, such as "17T10:20:30", reads as 0. Milliseconds are dropped, and a year wraps at 16 bits:
// 70000 - 65536 = 4464.
TEST(MSystemTimeText, ReadsDatesTimesAndTheirQuirks) {
    struct Case {
        const char *text, *fields;
    };
    for (const Case c : {Case{"2024-05-17 10:20:30", "2024 5 17 10 20 30 0"}, Case{"2024-05-17", "2024 5 17 0 0 0 0"},
                         Case{"10:20:30", "0 0 0 10 20 30 0"}, Case{"10:30", "0 0 0 10 0 30 0"},
                         Case{"2024-05", "2024 0 5 0 0 0 0"}, Case{"2024-05-17T10:20:30", "2024 5 0 0 0 0 0"},
                         Case{"2024-05-07 08:09:03.045", "2024 5 7 8 9 3 0"}, Case{"", "0 0 0 0 0 0 0"},
                         Case{"0000-00-01", "0 0 1 0 0 0 0"}, Case{"70000-1-1", "4464 1 1 0 0 0 0"}})
        EXPECT_EQ(Read(c.text), c.fields) << c.text;
    const MSystemTime written(Fields(1999, 12, 31, 23, 59, 58));
    EXPECT_EQ(MSystemTime(written.ToString()).time.wSecond, 58);
    // Equal because the value written has no milliseconds, which ToString would have lost.
    EXPECT_TRUE(MSystemTime(written.ToString()) == written);
}

TEST(MSystemTimeDays, CountsCalendarValuesAndDurations) {
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2, and noon adds a half.
    EXPECT_DOUBLE_EQ(MSystemTime(Fields(1900, 1, 1)).DateTime(), 2.0);
    EXPECT_DOUBLE_EQ(MSystemTime(Fields(2024, 5, 17, 12)).DateTime(), 45429.5);
    // A value with year 1 is counted as a duration instead of a date: 365.25 days for the year, 30
    // for each of the two months, 3 days, and 4 hours as 4/24.
    EXPECT_DOUBLE_EQ(MSystemTime(MString("0001-02-03 04:00:00")).DateTime(), 365.25 + 60 + 3 + 4.0 / 24);
    EXPECT_DOUBLE_EQ(MSystemTime(MString("0000-00-01")).DateTime(), 1.0);
    MSystemTime span;
    span.span = 2.5;
    // DateTime counts the calendar fields alone; a value that holds just a span gives 0.
    EXPECT_EQ(span.DateTime(), 0.0);
    // Calendar dates are checked, unlike durations: February 30 and hour 24 fail instead of
    // rolling over into the next month or day.
    EXPECT_EQ(FailureOf([] { MSystemTime(Fields(2024, 2, 30)).DateTime(); }),
              "20295629,Invalid argument to date encode");
    EXPECT_EQ(FailureOf([] { MSystemTime(Fields(2024, 2, 3, 24)).DateTime(); }),
              "20295629,Invalid argument to time encode");
}

TEST(MSystemTimeDays, ConvertsDayCountsBackToFields) {
    const MSystemTime t(TDateTime(45429.75));
    EXPECT_EQ(S(t.ToStringMS()), "2024-05-17 18:00:00.000");
    EXPECT_EQ(t.time.wDayOfWeek, 5);  // a Friday
    // The fraction of a negative count still runs forward from midnight: -1.25 is one day before
    // 1899-12-30, and then a quarter of a day, 06:00.
    EXPECT_EQ(S(MSystemTime(TDateTime(-1.25)).ToString()), "1899-12-29 06:00:00");
    // So close to 1 that it rounds up to midnight, which must carry into the date and not give an
    // hour 24.
    EXPECT_EQ(S(MSystemTime(TDateTime(0.9999999999)).ToString()), "1899-12-31 00:00:00");
    // A count too large for a date, and one that is not a number, leave all fields zero instead of
    // failing.
    EXPECT_EQ(S(MSystemTime(TDateTime(1e9)).ToString()), "0-00-00 00:00:00");
    EXPECT_EQ(S(MSystemTime(TDateTime(std::numeric_limits<double>::quiet_NaN())).ToString()), "0-00-00 00:00:00");
}

TEST(MSystemTimeShift, AddsAndSubtractsSpansAndDurations) {
    const MSystemTime t1(Fields(2024, 5, 17, 10, 20, 30));
    EXPECT_EQ(S((t1 + MSystemTime(MString("0000-00-01"))).ToString()), "2024-05-18 10:20:30");
    // A month in a duration is 30 days whatever the calendar says: May 17 plus 30 days is June 16,
    // and the hour is added on top.
    EXPECT_EQ(S((t1 + MSystemTime(MString("0000-01-00 01:00:00"))).ToString()), "2024-06-16 11:20:30");

    const MSystemTime t2(Fields(2024, 5, 18, 22, 20, 30));
    const MSystemTime difference = t2 - t1;
    // The difference of two dates is kept in span, here one day and twelve hours, while the
    // calendar fields stay zero. Adding or subtracting it must therefore read span.
    EXPECT_DOUBLE_EQ(difference.span, 1.5);
    EXPECT_EQ(S(difference.ToString()), "0-00-00 00:00:00");
    EXPECT_TRUE(t1 + difference == t2);
    EXPECT_TRUE(t2 - difference == t1);
    EXPECT_DOUBLE_EQ((t1 - t2).span, -1.5);
    EXPECT_EQ((t1 - t1).span, 0.0);

    EXPECT_EQ(FailureOf([&] { t1 + MSystemTime(MString("2024-01-01")); }),
              "86960735,69759285,Addition of full dates not allowed, ");
    // The text is the one DateTime gives for a bad date with one more number in front, so the
    // failure passes through the subtraction.
    EXPECT_EQ(FailureOf([] { MSystemTime(Fields(2024, 13, 1)) - MSystemTime(MString("0000-00-01")); }),
              "70422841,20295629,Invalid argument to date encode");
}

TEST(MSystemTimeCompare, ComparesAsFileTimes) {
    SYSTEMTIME a = Fields(2024, 5, 17, 10, 20, 30, 5);
    SYSTEMTIME b = a;
    // The day of the week has no part in a file time, so it must not affect equality, while one
    // millisecond does.
    b.wDayOfWeek = 3;
    EXPECT_TRUE(MSystemTime(a) == MSystemTime(b));
    b.wMilliseconds = 6;
    EXPECT_FALSE(MSystemTime(a) == MSystemTime(b));
    EXPECT_TRUE(MSystemTime(a) < MSystemTime(b));
    EXPECT_TRUE(MSystemTime(b) > MSystemTime(a));
    EXPECT_FALSE(MSystemTime(a) < MSystemTime(a));
    // Values that are no file time compare as zero.
    EXPECT_TRUE(MSystemTime() == MSystemTime(MString("0000-00-01")));
    EXPECT_TRUE(MSystemTime() < MSystemTime(a));
}

TEST(MSystemTimeNow, ReadsTheClock) {
    const MSystemTime local = MSystemTime::CurrentLocal();
    const MSystemTime utc = MSystemTime::CurrentUTC();
    EXPECT_GE(utc.time.wYear, 2024);
    EXPECT_LT(utc.time.wMilliseconds, 1000);
    EXPECT_EQ(local.span, 0.0);
    EXPECT_LE(std::abs(local.DateTime() - utc.DateTime()), 1.0);  // zones differ by less than a day
    EXPECT_TRUE(std::regex_match(S(local.ToStringMS()), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")));
}

TEST(MFileTimeValue, ConvertsCalendarFieldsBothWays) {
    const MFileTime unixEpoch(MSystemTime(Fields(1970, 1, 1)));
    // The count of 100 ns steps from 1601 to 1970: 134774 days * 86400 seconds * 10000000.
    EXPECT_EQ((uint64_t{unixEpoch.time.dwHighDateTime} << 32) | unixEpoch.time.dwLowDateTime, 116444736000000000u);
    const MSystemTime back(MFileTime(MSystemTime(Fields(2024, 2, 29, 23, 59, 59, 999))));
    EXPECT_EQ(S(back.ToStringMS()), "2024-02-29 23:59:59.999");
    EXPECT_EQ(back.time.wDayOfWeek, 4);  // a Thursday
    EXPECT_EQ(S(MSystemTime(MFileTime()).ToString()), "1601-01-01 00:00:00");

    // Each is refused for its own reason: a date before 1601, February 29 outside a leap year, and
    // minute 60. All give the zero file time.
    for (const SYSTEMTIME& refused : {Fields(1600, 12, 31), Fields(2023, 2, 29), Fields(2024, 1, 1, 0, 60)}) {
        const MFileTime none{MSystemTime(refused)};
        EXPECT_TRUE(none == MFileTime());
    }
    // A count with its top bit set is no valid file time, so it gives zero fields.
    const MSystemTime unset(MFileTime(FILETIME{0, 0x80000000u}));
    EXPECT_EQ(S(unset.ToString()), "0-00-00 00:00:00");
}

TEST(MFileTimeValue, ComparesAsUnsignedCounts) {
    // The two counts are neighbours, 8589934591 and 8589934592. The smaller one has the larger low
    // half, so the high half has to decide first.
    const MFileTime low(FILETIME{0xFFFFFFFFu, 1});
    const MFileTime high(FILETIME{0, 2});
    EXPECT_TRUE(low < high);
    EXPECT_TRUE(high > low);
    EXPECT_TRUE(low != high);
    EXPECT_TRUE(low == MFileTime(FILETIME{0xFFFFFFFFu, 1}));
}

TEST(MFileTimeValue, UnixTimesRoundTrip) {
    // The nanoseconds are a multiple of 100, the step of a file time, so nothing is lost on the
    // way back. The text cuts them to 123 ms.
    const timespec instant{1715941230, 123456700};
    const FILETIME fileTime = Platform::FileTimeFromUnix(instant);
    const timespec back = Platform::UnixFromFileTime(fileTime);
    EXPECT_EQ(back.tv_sec, instant.tv_sec);
    EXPECT_EQ(back.tv_nsec, instant.tv_nsec);
    EXPECT_EQ(S(MSystemTime(MFileTime(fileTime)).ToStringMS()), "2024-05-17 10:20:30.123");
    // About 634 years before 1970, thus before 1601, where file times begin; the result is zero
    // and not a wrapped count.
    const FILETIME before1601 = Platform::FileTimeFromUnix(timespec{-20000000000, 0});
    EXPECT_TRUE(MFileTime(before1601) == MFileTime());
}

TEST_F(InCentralEurope, ToLocalAddsTheOffsetOfThatInstant) {
    // Both instants are noon UTC. The offset has to come from the date converted and not from
    // today's, so winter gains one hour and summer two.
    const MFileTime winter(MSystemTime(Fields(2024, 1, 15, 12)));
    const MFileTime summer(MSystemTime(Fields(2024, 7, 15, 12)));
    EXPECT_EQ(S(MSystemTime(winter.ToLocal()).ToString()), "2024-01-15 13:00:00");
    EXPECT_EQ(S(MSystemTime(summer.ToLocal()).ToString()), "2024-07-15 14:00:00");
    EXPECT_EQ(S(MSystemTime(winter).ToString()), "2024-01-15 12:00:00");  // unchanged
    EXPECT_TRUE(MFileTime(FILETIME{0, 0x80000000u}).ToLocal() == MFileTime());
}
