// Calendar arithmetic on local wall-clock times: comparing fields, adding
// days and intervals, differences, and reading the date and time texts of a
// schedule. No time zone or daylight-saving adjustment is made anywhere.
//
// Field codes: 7 year, 6 month, 5 day, 4 hour, 3 minute, 2 second,
// 1 millisecond. The day of the week is never compared.
#pragma once

#include "Platform/WinTime.h"

#include <cstdint>

using Core::SYSTEMTIME;

// With field 0: compares from the year down and answers -1 or 1 at the first
// difference, 0 once the fields down to stop are equal (stop 1 compares every
// field). With a field code: that field only.
int CompareSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b, int field, int stop);
// The same over hour, minute, second and millisecond (stop 4, 3 or 2 ends
// early), and over year, month and day (stop 7 or 6 ends early).
int CompareSystemTimeTime(const SYSTEMTIME& a, const SYSTEMTIME& b, int stop);
int CompareSystemTimeDate(const SYSTEMTIME& a, const SYSTEMTIME& b, int stop);

// time moved by days, in whole seconds (milliseconds become 0), with the day
// of the week set right. The fields must be a valid calendar time (see
// SystemTimeIsValid).
SYSTEMTIME SystemTimeAddDays(const SYSTEMTIME& time, int days);
// time moved by amount units: 1 milliseconds, 2 seconds, 3 minutes, 4 hours,
// any other code days. Whole seconds, as SystemTimeAddDays.
SYSTEMTIME SystemTimeAddInterval(const SYSTEMTIME& time, int unit, int amount);
// b minus a in units (1 milliseconds, 3 minutes, 4 hours, any other code
// seconds), over whole seconds, truncated toward zero.
int64_t SystemTimeDiff(const SYSTEMTIME& a, const SYSTEMTIME& b, int unit);

// The current local time with the date text ("Y-M-D") and the time text
// ("h:m:s") laid over it; either may be null or empty. A text with one
// separator only sets its first field. Numbers are their leading digits (none
// reads 0); texts are read up to 31 characters. Milliseconds are 0; the day
// of the week stays that of today.
SYSTEMTIME SystemTimeFromString(const char* date, const char* time);
// The same over base instead of the current local time.
SYSTEMTIME SystemTimeFromStringAt(const SYSTEMTIME& base, const char* date, const char* time);

// Whether the fields are a calendar time that the arithmetic can take: year
// 1900-9999, month 1-12, a day the month has, hour 0-23, minute and second
// 0-59.
bool SystemTimeIsValid(const SYSTEMTIME& time);
// Whether SystemTimeFromString reads the text as written: empty, or every
// field it takes starts with a digit ("  :  :  " does not).
bool ScheduleTextIsValid(const char* text, char separator);

// The local time the schedule rules start from. Tests set their own source;
// null restores the system clock.
namespace ScheduleClock {
SYSTEMTIME Now();
void SetSource(SYSTEMTIME (*source)());
}  // namespace ScheduleClock
