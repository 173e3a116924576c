/*
 * Converts between SYSTEMTIME fields, FILETIME counts of 100 ns ticks since 1601, Unix timespec
 * values and TDateTime day counts from 1899-12-30. Calendar dates pass through a day number
 * relative to 1970-01-01, made by DaysFromCivil and turned back by CivilFromDays; the time of day
 * travels beside it as whole milliseconds. The helpers do integer arithmetic and trust their
 * arguments, so the functions outside the unnamed namespace check ranges before they call them.
 */
#include "Platform/WinTime.h"

#include "Object/Exception.h"

#include <cmath>

namespace Core::Platform {

namespace {

constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kTicksPerDay = kMsPerDay * kTicksPerMs;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochSeconds = 11644473600;
// The first tick count that is refused: from here on it would turn negative as an int64_t.
constexpr uint64_t kFileTimeEnd = uint64_t{1} << 63;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
constexpr int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    // The year is taken to begin in March, which puts the leap day last: 2024-02-29 belongs to
    // year 2023 here.
    year -= month <= 2;
    // Division truncates towards zero, so negative years are shifted to round down: year -1 gives
    // era -1 and yearOfEra 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // March to July have 153 days, and the pattern of lengths repeats after five months. With
    // March as 0, April gives (153 + 2) / 5 = 31 days before it and May (306 + 2) / 5 = 61.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

struct Civil {
    int64_t year;
    unsigned month;
    unsigned day;
};

// The date of a count of days since 1970-01-01.
constexpr Civil CivilFromDays(int64_t days) {
    days += 719468;
    // Rounds down for negative counts, as in DaysFromCivil, so that dayOfEra stays within 0 to
    // 146096.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365. Day 1460 is the leap day that ends year 3:
    // (1460 - 1) / 365 = 3, where a plain division would give 4.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverts the month formula of DaysFromCivil: day 30 gives 152 / 153 = 0, March, and day 31
    // gives 157 / 153 = 1, April.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February go back to the civil year that DaysFromCivil took them out of.
    return {static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

constexpr int64_t kFileTimeEpochDays = DaysFromCivil(1601, 1, 1);
constexpr int64_t kDateTimeEpochDays = DaysFromCivil(1899, 12, 30);
// 134774 days of 86400 seconds are exactly kUnixEpochSeconds, so the conversions by date and by
// seconds share one epoch.
static_assert(kFileTimeEpochDays == -134774);
static_assert(kDateTimeEpochDays == -25569);
// Day counts of 0001-01-01 and of the day after 9999-12-31.
constexpr int64_t kFirstDateTimeDay = DaysFromCivil(1, 1, 1) - kDateTimeEpochDays;
constexpr int64_t kEndDateTimeDay = DaysFromCivil(10000, 1, 1) - kDateTimeEpochDays;

bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The month must be 1 to 12, since it indexes the table; DateIsValid tests that before it calls.
unsigned DaysInMonth(int64_t year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// wDayOfWeek is not looked at, so a wrong weekday does not make a date invalid.
bool DateIsValid(const SYSTEMTIME& t) {
    return t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= DaysInMonth(t.wYear, t.wMonth);
}

bool TimeIsValid(const SYSTEMTIME& t) {
    return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

int64_t MsOfDay(const SYSTEMTIME& t) {
    return ((int64_t{t.wHour} * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

// The high half is widened before the shift; shifting it as 32 bits would lose it.
uint64_t Ticks(const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

FILETIME FromTicks(uint64_t ticks) {
    return {static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

// The fields of a day (counted from 1970-01-01) and a time of day.
SYSTEMTIME Fields(int64_t daysSince1970, int64_t msOfDay) {
    const Civil date = CivilFromDays(daysSince1970);
    SYSTEMTIME t{};
    // The cast to 16 bits loses nothing: the callers' range checks keep the year at 30828 or
    // below.
    t.wYear = static_cast<uint16_t>(date.year);
    t.wMonth = static_cast<uint16_t>(date.month);
    t.wDay = static_cast<uint16_t>(date.day);
    // The remainder is negative before 1970, hence the + 7: day -1 gives (-1 + 7 + 4) % 7 = 3, a
    // Wednesday, with Sunday as 0.
    t.wDayOfWeek = static_cast<uint16_t>(((daysSince1970 % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    t.wHour = static_cast<uint16_t>(msOfDay / 3600000);
    t.wMinute = static_cast<uint16_t>(msOfDay / 60000 % 60);
    t.wSecond = static_cast<uint16_t>(msOfDay / 1000 % 60);
    t.wMilliseconds = static_cast<uint16_t>(msOfDay % 1000);
    return t;
}

// tm counts years from 1900 and months from 0. Nanoseconds are cut, not rounded, so the
// milliseconds never reach 1000.
void FromBrokenDown(const tm& parts, long nanoseconds, SYSTEMTIME& time) {
    time.wYear = static_cast<uint16_t>(parts.tm_year + 1900);
    time.wMonth = static_cast<uint16_t>(parts.tm_mon + 1);
    time.wDayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    time.wDay = static_cast<uint16_t>(parts.tm_mday);
    time.wHour = static_cast<uint16_t>(parts.tm_hour);
    time.wMinute = static_cast<uint16_t>(parts.tm_min);
    time.wSecond = static_cast<uint16_t>(parts.tm_sec);
    time.wMilliseconds = static_cast<uint16_t>(nanoseconds / 1000000);
}

}  // namespace

void GetLocalTime(SYSTEMTIME& time) {
    // One clock reading supplies both the seconds and the milliseconds; two readings could
    // straddle a second.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    ::localtime_r(&now.tv_sec, &parts);
    FromBrokenDown(parts, now.tv_nsec, time);
}

void GetSystemTime(SYSTEMTIME& time) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    ::gmtime_r(&now.tv_sec, &parts);
    FromBrokenDown(parts, now.tv_nsec, time);
}

bool SystemTimeToFileTime(const SYSTEMTIME& time, FILETIME& fileTime) {
    // 30827 is the last year that lies wholly below kFileTimeEnd, so the signed product below
    // cannot overflow. On refusal fileTime keeps its old value.
    if (time.wYear < 1601 || time.wYear > 30827 || !DateIsValid(time) || !TimeIsValid(time)) return false;
    const int64_t days = DaysFromCivil(time.wYear, time.wMonth, time.wDay) - kFileTimeEpochDays;
    fileTime = FromTicks(static_cast<uint64_t>(days * kTicksPerDay + MsOfDay(time) * kTicksPerMs));
    return true;
}

bool FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& time) {
    const uint64_t ticks = Ticks(fileTime);
    if (ticks >= kFileTimeEnd) return false;
    const auto days = static_cast<int64_t>(ticks / kTicksPerDay);
    // Ticks below a millisecond are dropped: 19999 ticks give 1 ms.
    const auto ms = static_cast<int64_t>(ticks % kTicksPerDay) / kTicksPerMs;
    time = Fields(days + kFileTimeEpochDays, ms);
    return true;
}

bool FileTimeToLocalFileTime(const FILETIME& utc, FILETIME& local) {
    if (Ticks(utc) >= kFileTimeEnd) return false;
    const timespec instant = UnixFromFileTime(utc);
    tm parts{};
    if (::localtime_r(&instant.tv_sec, &parts) == nullptr) return false;
    // The offset is the one in force at the converted instant, not today's, so summer time follows
    // the date. One hour east adds 3600 * 10000000 ticks.
    const auto shifted = static_cast<int64_t>(Ticks(utc)) + int64_t{parts.tm_gmtoff} * kTicksPerSecond;
    // West of UTC, the first hours of 1601 would fall before the epoch, which a FILETIME cannot
    // express.
    if (shifted < 0) return false;
    local = FromTicks(static_cast<uint64_t>(shifted));
    return true;
}

int CompareFileTime(const FILETIME& a, const FILETIME& b) {
    const uint64_t x = Ticks(a);
    const uint64_t y = Ticks(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

FILETIME FileTimeFromUnix(const timespec& unixTime) {
    const int64_t seconds = unixTime.tv_sec + kUnixEpochSeconds;
    // An instant before 1601 becomes the zero FILETIME instead of wrapping to a huge count.
    if (seconds < 0) return {0, 0};
    return FromTicks(static_cast<uint64_t>(seconds) * kTicksPerSecond + static_cast<uint64_t>(unixTime.tv_nsec) / 100);
}

timespec UnixFromFileTime(const FILETIME& fileTime) {
    const uint64_t ticks = Ticks(fileTime);
    timespec result{};
    // The split is made on the unsigned count, so tv_nsec is never negative. The tick just before
    // 1970 gives tv_sec -1 and tv_nsec 999999900.
    result.tv_sec = static_cast<time_t>(static_cast<int64_t>(ticks / kTicksPerSecond) - kUnixEpochSeconds);
    result.tv_nsec = static_cast<long>(ticks % kTicksPerSecond) * 100;
    return result;
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME& time) {
    if (time.wYear < 1 || time.wYear > 9999 || !DateIsValid(time)) throw Exception("Invalid argument to date encode");
    if (!TimeIsValid(time)) throw Exception("Invalid argument to time encode");
    const auto date = static_cast<double>(DaysFromCivil(time.wYear, time.wMonth, time.wDay) - kDateTimeEpochDays);
    const double timeOfDay = static_cast<double>(MsOfDay(time)) / static_cast<double>(kMsPerDay);
    // Before day zero the time of day counts away from zero: 1899-12-29 06:00 is day -1 and
    // becomes -1.25, not -0.75.
    return TDateTime(date >= 0 ? date + timeOfDay : date - timeOfDay);
}

SYSTEMTIME DateTimeToSystemTime(TDateTime dateTime) {
    const double value = dateTime;
    // Tested before the casts, because converting NaN or a huge double to an integer is undefined.
    // The lower bound is one day below the first day, since values such as -693593.5 still
    // truncate to that day, -693593. Refused values give a zeroed SYSTEMTIME.
    if (!std::isfinite(value) || value <= static_cast<double>(kFirstDateTimeDay - 1) ||
        value >= static_cast<double>(kEndDateTimeDay))
        return SYSTEMTIME{};
    auto day = static_cast<int64_t>(std::trunc(value));
    // The fraction counts forward in time whatever the sign: -1.25 gives day -1 and 21600000 ms,
    // which is 06:00.
    auto ms = static_cast<int64_t>(std::llround(std::fabs(value - std::trunc(value)) * kMsPerDay));
    if (ms >= kMsPerDay) {  // rounded up to the next midnight
        ms = 0;
        day += value < 0 ? -1 : 1;
    }
    // Tested again because rounding can carry the day past the range: the last tenth of a
    // millisecond of 9999-12-31 moves to year 10000.
    if (day < kFirstDateTimeDay || day >= kEndDateTimeDay) return SYSTEMTIME{};
    return Fields(day + kDateTimeEpochDays, ms);
}

}  // namespace Core::Platform
