// The time types that the interfaces carry (calendar fields, file times and
// day counts) and the conversions between them and the system clock.
#pragma once

#include <cstdint>
#include <ctime>

namespace Core {

// A calendar time broken into fields. Day of week counts from 0 (Sunday).
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// An unsigned count of 100-nanosecond intervals since 1601-01-01 (UTC unless
// a local conversion made it), low half first.
struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

// Days since 1899-12-30, the fraction being the time of day. A negative
// value holds its day in the integer part and its time of day, counted
// forward, in the size of the fraction (-1.25 is 1899-12-29 06:00).
class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : days_(days) {}
    constexpr operator double() const { return days_; }

private:
    double days_ = 0;
};

namespace Platform {

// The current time in the local time zone and in UTC.
void GetLocalTime(SYSTEMTIME& time);
void GetSystemTime(SYSTEMTIME& time);

// Calendar fields (day of week ignored) to a file time. False, with fileTime
// unchanged, for a field out of range or a year outside 1601-30827.
bool SystemTimeToFileTime(const SYSTEMTIME& time, FILETIME& fileTime);
// A file time to calendar fields, day of week included. False, with time
// unchanged, for a count of 2^63 or more.
bool FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& time);
// A UTC file time to local time, with the time zone's offset at that instant.
// False, with local unchanged, when the result falls outside the range.
bool FileTimeToLocalFileTime(const FILETIME& utc, FILETIME& local);
// -1, 0 or 1 as a is earlier than, equal to or later than b.
int CompareFileTime(const FILETIME& a, const FILETIME& b);

// System clock time (seconds and nanoseconds since 1970) and file times.
FILETIME FileTimeFromUnix(const timespec& unixTime);
timespec UnixFromFileTime(const FILETIME& fileTime);

// Calendar fields (day of week ignored) to a day count. A year outside
// 1-9999 or another field out of range raises Core::Exception with
// "Invalid argument to date encode" or "Invalid argument to time encode".
TDateTime SystemTimeToDateTime(const SYSTEMTIME& time);
// A day count to calendar fields, rounded to the millisecond. A count outside
// the years 1-9999, or not a number, gives all fields 0.
SYSTEMTIME DateTimeToSystemTime(TDateTime dateTime);

}  // namespace Platform
}  // namespace Core
