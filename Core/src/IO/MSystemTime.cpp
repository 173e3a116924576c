/*
 * Holds a time as broken-down fields with two meanings: from year 1900 on they are a calendar
 * date, below that a duration. Arithmetic runs through DateTime, which turns either meaning into a
 * count of days, and a sum is built back from such a count. Subtracting one time from another
 * gives a value whose length sits in span while its fields stay zero, so plus and minus test span
 * first. Comparisons convert the fields to MFileTime and do not look at span.
 */
#include "IO/MSystemTime.h"

#include "Object/Exception.h"

#include <cerrno>


namespace Core {

namespace {

constexpr int kDefaultCode = 51751676;
constexpr int kFromFileTimeCode = 38739703;
constexpr int kFromDateTimeCode = 10781413;
constexpr int kFromTextCode = 89709385;
constexpr int kCurrentLocalCode = 72636178;
constexpr int kCurrentUtcCode = 33647491;
constexpr int kDateTimeCode = 20295629;
constexpr int kToStringCode = 43890715;
constexpr int kDigitsCode = 71871977;
constexpr int kPlusCode = 86960735;
constexpr int kMinusCode = 70422841;
constexpr int kEqualCode = 17289717;
constexpr int kLessCode = 61208187;
constexpr int kGreaterCode = 77517256;

// Below this year the fields are a duration, not a date.
constexpr uint16_t kFirstCalendarYear = 1900;
// Durations use these fixed lengths, so 12 months weigh 360 days while one year weighs 365.25.
constexpr long double kDaysPerDurationYear = 365.25L;
constexpr long double kDaysPerDurationMonth = 30;

// The value with a leading "0" below 10, in full otherwise.
MString TwoDigits(unsigned value) {
    return Guarded(kDigitsCode, [&] { return value < 10 ? MString('0') + MString(value) : MString(value); });
}

// The hundreds, tens and units digits.
MString ThreeDigits(unsigned value) {
    return Guarded(kDigitsCode, [&] {
        // The remainder drops the thousands: 7 gives "007" and 1234 gives "234".
        MString digits(static_cast<char>('0' + value / 100 % 10));
        digits += static_cast<char>('0' + value / 10 % 10);
        digits += static_cast<char>('0' + value % 10);
        return digits;
    });
}

// The cast keeps the low 16 bits, so 70000 becomes 4464.
uint16_t Field(const MString& text) { return static_cast<uint16_t>(text.ToIntDef(0)); }

// All-zero fields count as a duration of no length, so adding a default-built value does not
// raise.
bool IsDuration(const MSystemTime& t) { return t.time.wYear < kFirstCalendarYear; }

}  // namespace

MSystemTime::MSystemTime() {
    Guarded(kDefaultCode, [&] {
        time = SYSTEMTIME{};
        span = 0;
    });
}

MSystemTime::MSystemTime(const MFileTime& fileTime) {
    Guarded(kFromFileTimeCode, [&] { Platform::FileTimeToSystemTime(fileTime.time, time); });
}

MSystemTime::MSystemTime(TDateTime dateTime) {
    Guarded(kFromDateTimeCode, [&] { time = Platform::DateTimeToSystemTime(dateTime); });
}

MSystemTime::MSystemTime(const MString& source) {
    Guarded(kFromTextCode, [&] {
        const MString blank(" ");
        const MString dash("-");
        const MString colon(":");
        MString text(source);
        if (text.Pos(dash, 1) != 0) {
            // A date alone, such as "2024-03-05", gets a blank at its end so that Left(blank) has
            // a place to cut.
            if (text.Pos(blank, 1) == 0) text += blank;
            const MString date = text.Left(blank);
            time.wYear = Field(date.Left(dash));
            time.wMonth = Field(date.Right(dash).Left(dash));
            time.wDay = Field(date.Right(dash).Right(dash));
        }
        if (text.Pos(colon, 1) != 0) {
            // A clock alone, such as "10:20:30", gets a blank in front so that Right(blank) yields
            // the whole clock.
            if (text.Pos(blank, 1) == 0) text = blank + text;
            const MString clock = text.Right(blank);
            time.wHour = Field(clock.Left(colon));
            time.wMinute = Field(clock.Right(colon).Left(colon));
            time.wSecond = Field(clock.Right(colon).Right(colon));
        }
    });
}

MSystemTime MSystemTime::CurrentLocal() {
    return Guarded(kCurrentLocalCode, [] {
        MSystemTime now;
        Platform::GetLocalTime(now.time);
        return now;
    });
}

MSystemTime MSystemTime::CurrentUTC() {
    return Guarded(kCurrentUtcCode, [] {
        MSystemTime now;
        Platform::GetSystemTime(now.time);
        return now;
    });
}

TDateTime MSystemTime::DateTime() const {
    return Guarded(kDateTimeCode, [&] {
        if (!IsDuration(*this)) return Platform::SystemTimeToDateTime(time);
        // The fields 1-02-03 12:00:00 give 365.25 + 60 + 3 + 0.5 = 428.75 days; milliseconds are
        // not counted here.
        const long double days = time.wYear * kDaysPerDurationYear + time.wMonth * kDaysPerDurationMonth +
                                 time.wDay + time.wHour / 24.0L + time.wMinute / 1440.0L + time.wSecond / 86400.0L;
        return TDateTime(static_cast<double>(days));
    });
}

MString MSystemTime::ToString() const {
    return Guarded(kToStringCode, [&] {
        return MString(unsigned{time.wYear}) + "-" + TwoDigits(time.wMonth) + "-" + TwoDigits(time.wDay) + " " +
               TwoDigits(time.wHour) + ":" + TwoDigits(time.wMinute) + ":" + TwoDigits(time.wSecond);
    });
}

MString MSystemTime::ToStringMS() const {
    return Guarded(kToStringCode, [&] { return ToString() + "." + ThreeDigits(time.wMilliseconds); });
}

MSystemTime MSystemTime::operator+(const MSystemTime& other) const {
    return Guarded(kPlusCode, [&] {
        // This test must come before the field test: a difference has zero fields, so it would
        // pass as a duration and add nothing.
        if (other.span != 0) return MSystemTime(TDateTime(DateTime() + other.span));
        if (!IsDuration(other)) RaiseWithSystemText(69759285, "Addition of full dates not allowed", errno);
        return MSystemTime(TDateTime(DateTime() + other.DateTime()));
    });
}

MSystemTime MSystemTime::operator-(const MSystemTime& other) const {
    return Guarded(kMinusCode, [&] {
        // Taking a difference away gives a point in time again, not another difference.
        if (other.span != 0) return MSystemTime(TDateTime(DateTime() - other.span));
        MSystemTime difference;
        // The length goes into span alone, in days: noon on the 3rd minus midnight on the 1st
        // gives 2.5, and ToString of the result still prints zero fields.
        difference.span = DateTime() - other.DateTime();
        return difference;
    });
}

bool MSystemTime::operator==(const MSystemTime& other) const {
    return Guarded(kEqualCode, [&] { return MFileTime(*this) == MFileTime(other); });
}

bool MSystemTime::operator<(const MSystemTime& other) const {
    return Guarded(kLessCode, [&] { return MFileTime(*this) < MFileTime(other); });
}

bool MSystemTime::operator>(const MSystemTime& other) const {
    return Guarded(kGreaterCode, [&] { return MFileTime(*this) > MFileTime(other); });
}

}  // namespace Core
