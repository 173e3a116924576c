// Calendar arithmetic in whole seconds since 1899-12-30, the day count of the
// platform layer.
#include "ScheduleTime.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Shared by ToSeconds and FromSeconds, which must agree on it for a time to survive the round
// trip.
constexpr int64_t kSecondsPerDay = 86400;

// A higher code is a more significant field, from 7 for the year down to 1 for milliseconds, so
// CompareFields can count downwards.
uint16_t Field(const SYSTEMTIME& time, int code) {
    switch (code) {
        case 7: return time.wYear;
        case 6: return time.wMonth;
        case 5: return time.wDay;
        case 4: return time.wHour;
        case 3: return time.wMinute;
        case 2: return time.wSecond;
        default: return time.wMilliseconds;
    }
}

// Compares the fields from code from down to code to.
int CompareFields(const SYSTEMTIME& a, const SYSTEMTIME& b, int from, int to) {
    // The most significant field goes first and the first difference decides. Equal codes compare
    // one field alone.
    for (int code = from; code >= to; --code) {
        if (Field(a, code) < Field(b, code)) return -1;
        if (Field(a, code) > Field(b, code)) return 1;
    }
    return 0;
}

// month indexes the table, so it must be 1 to 12. SystemTimeIsValid tests that first.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Whole seconds since 1899-12-30 of a valid time.
int64_t ToSeconds(const SYSTEMTIME& time) {
    SYSTEMTIME day = time;
    // With the clock cleared the platform yields a bare day count, and the clock is added back
    // below in exact integers.
    day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
    const double days = Core::Platform::SystemTimeToDateTime(day);
    // The cast cuts towards zero, so half a day is added away from zero first: 2.9999 becomes 3
    // and -2.9999 becomes -3. Milliseconds are dropped.
    return static_cast<int64_t>(days < 0 ? days - 0.5 : days + 0.5) * kSecondsPerDay + time.wHour * 3600 +
           time.wMinute * 60 + time.wSecond;
}

SYSTEMTIME FromSeconds(int64_t seconds) {
    int64_t days = seconds / kSecondsPerDay;
    int64_t rest = seconds % kSecondsPerDay;
    // Division also cuts towards zero before the epoch: -1 second gives day 0 and rest -1,
    // corrected here to day -1 and rest 86399, which is 23:59:59.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    SYSTEMTIME time = Core::Platform::DateTimeToSystemTime(Core::TDateTime(static_cast<double>(days)));
    time.wHour = static_cast<uint16_t>(rest / 3600);
    time.wMinute = static_cast<uint16_t>(rest / 60 % 60);
    time.wSecond = static_cast<uint16_t>(rest % 60);
    time.wMilliseconds = 0;
    return time;
}

// Moves time by milliseconds and rounds to the nearest whole second.
SYSTEMTIME AddMilliseconds(const SYSTEMTIME& time, int64_t milliseconds) {
    // An invalid time comes back unchanged, milliseconds included.
    if (!SystemTimeIsValid(time)) return time;
    const int64_t total = ToSeconds(time) * 1000 + milliseconds;
    // A tie goes to the later second: 1500 gives 2, -1500 gives -1 and -1501 gives -2.
    const int64_t seconds = total >= 0 ? (total + 500) / 1000 : -((-total + 499) / 1000);
    return FromSeconds(seconds);
}

// The leading decimal digits of text as a number; 0 without any, and large
// numbers held at a value that no field accepts.
uint16_t LeadingNumber(const std::string& text) {
    long value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = value * 10 + (c - '0');
        // Testing after each digit keeps value below 655360, so long input cannot overflow it.
        if (value > 65535) return 65535;
    }
    return static_cast<uint16_t>(value);
}

// Splits text at the first separator and, only when a second one follows,
// at that one: the one, or three, pieces SystemTimeFromString reads.
int SplitFields(const char* text, char separator, std::string pieces[3]) {
    const std::string whole = std::string(text).substr(0, 31);
    const size_t first = whole.find(separator);
    pieces[0] = whole.substr(0, first);
    if (first == std::string::npos) return 1;
    const size_t second = whole.find(separator, first + 1);
    // "2024-05" counts as one piece, "2024", and the other two strings stay as they were, so
    // callers read only as many as the count says.
    if (second == std::string::npos) return 1;
    pieces[1] = whole.substr(first + 1, second - first - 1);
    // Further separators stay in the last piece: "1:2:3:4" leaves "3:4", which LeadingNumber reads
    // as 3.
    pieces[2] = whole.substr(second + 1);
    return 3;
}

// Null means the platform's local time. Atomic because Now and SetSource may run on different
// threads.
std::atomic<SYSTEMTIME (*)()> clockSource{nullptr};

}  // namespace

int CompareSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b, int field, int stop) {
    // A nonzero field is compared alone and stop is ignored. With 0 the comparison runs from the
    // year down to stop, so stop 3 disregards seconds and milliseconds.
    if (field != 0) return CompareFields(a, b, field, field);
    return CompareFields(a, b, 7, stop < 1 ? 1 : stop);
}

int CompareSystemTimeTime(const SYSTEMTIME& a, const SYSTEMTIME& b, int stop) {
    // A stop outside 2 to 4 compares down to the milliseconds.
    return CompareFields(a, b, 4, stop >= 2 && stop <= 4 ? stop : 1);
}

int CompareSystemTimeDate(const SYSTEMTIME& a, const SYSTEMTIME& b, int stop) {
    return CompareFields(a, b, 7, stop == 7 || stop == 6 ? stop : 5);
}

SYSTEMTIME SystemTimeAddDays(const SYSTEMTIME& time, int days) {
    return AddMilliseconds(time, static_cast<int64_t>(days) * kSecondsPerDay * 1000);
}

SYSTEMTIME SystemTimeAddInterval(const SYSTEMTIME& time, int unit, int amount) {
    // Stays in force for units other than 1 to 4, which therefore count days.
    int64_t unitMs = kSecondsPerDay * 1000;
    switch (unit) {
        case 1: unitMs = 1; break;
        case 2: unitMs = 1000; break;
        case 3: unitMs = 60 * 1000; break;
        case 4: unitMs = 3600 * 1000; break;
    }
    // The result is a whole second, so with unit 1 an amount of 499 moves nothing and 500 moves
    // one second.
    return AddMilliseconds(time, unitMs * amount);
}

int64_t SystemTimeDiff(const SYSTEMTIME& a, const SYSTEMTIME& b, int unit) {
    if (!SystemTimeIsValid(a) || !SystemTimeIsValid(b)) return 0;
    // Positive when b is the later time. The divisions below cut towards zero: 119 seconds are 1
    // minute, -119 are -1.
    const int64_t seconds = ToSeconds(b) - ToSeconds(a);
    switch (unit) {
        case 1: return seconds * 1000;
        case 3: return seconds / 60;
        case 4: return seconds / 3600;
        default: return seconds;
    }
}

SYSTEMTIME SystemTimeFromString(const char* date, const char* time) {
    return SystemTimeFromStringAt(ScheduleClock::Now(), date, time);
}

SYSTEMTIME SystemTimeFromStringAt(const SYSTEMTIME& base, const char* date, const char* time) {
    // Fields the text leaves out keep the value of base: the date "2024" replaces the year alone.
    // Ranges are not checked here, so month 13 is stored as it is and SystemTimeIsValid must judge
    // the result.
    SYSTEMTIME result = base;
    std::string pieces[3];
    if (date != nullptr && *date != '\0') {
        const int count = SplitFields(date, '-', pieces);
        result.wYear = LeadingNumber(pieces[0]);
        if (count == 3) {
            result.wMonth = LeadingNumber(pieces[1]);
            result.wDay = LeadingNumber(pieces[2]);
        }
    }
    if (time != nullptr && *time != '\0') {
        const int count = SplitFields(time, ':', pieces);
        result.wHour = LeadingNumber(pieces[0]);
        if (count == 3) {
            result.wMinute = LeadingNumber(pieces[1]);
            result.wSecond = LeadingNumber(pieces[2]);
        }
    }
    result.wMilliseconds = 0;
    return result;
}

bool SystemTimeIsValid(const SYSTEMTIME& time) {
    // The month test comes before DaysInMonth, which relies on it.
    return time.wYear >= 1601 && time.wYear <= 9999 && time.wMonth >= 1 && time.wMonth <= 12 && time.wDay >= 1 &&
           time.wDay <= DaysInMonth(time.wYear, time.wMonth) && time.wHour <= 23 && time.wMinute <= 59 &&
           time.wSecond <= 59 && time.wMilliseconds <= 999;
}

bool ScheduleTextIsValid(const char* text, char separator) {
    // Missing text is valid because SystemTimeFromStringAt then keeps the fields of base.
    if (text == nullptr || *text == '\0') return true;
    std::string pieces[3];
    const int count = SplitFields(text, separator, pieces);
    // One leading digit per piece is enough, as LeadingNumber stops at the first other character:
    // "12x" passes, and so does "99:99:99".
    for (int i = 0; i < count; ++i)
        if (pieces[i].empty() || !std::isdigit(static_cast<unsigned char>(pieces[i][0]))) return false;
    return true;
}

namespace ScheduleClock {

SYSTEMTIME Now() {
    // Loaded once, so the pointer tested is the one called even if SetSource changes it in
    // between.
    if (SYSTEMTIME (*source)() = clockSource.load()) return source();
    SYSTEMTIME now;
    Core::Platform::GetLocalTime(now);
    return now;
}

// Null brings back the platform clock.
void SetSource(SYSTEMTIME (*source)()) { clockSource = source; }

}  // namespace ScheduleClock
