// A calendar time broken into fields, or a span of days between two times:
// what logs stamp their lines with and what settings and status files hold.
#pragma once

#include "IO/MFileTime.h"
#include "Platform/WinTime.h"
#include "String/MString.h"

namespace Core {

// A plain value of three kinds, told apart by its fields only:
// - a span value: span not 0, calendar fields 0 (the difference of two times);
// - a calendar value: span 0, year 1900 or later;
// - a duration in calendar form: span 0, year below 1900 ("0000-00-01" is one
//   day), counting a year as 365.25 days and a month as 30.
// Whether a calendar value is local time or UTC is the caller's knowledge.
class MSystemTime {
public:
    // All fields and span 0.
    MSystemTime();
    MSystemTime(const SYSTEMTIME& fields) : time(fields) {}
    // The file time's calendar fields; all 0 when it cannot be converted.
    MSystemTime(const MFileTime& fileTime);
    // The day count's calendar fields; all 0 outside the years 1-9999.
    MSystemTime(TDateTime dateTime);
    // Reads "Y-M-D", "h:m:s" or "Y-M-D h:m:s" as ToString writes them; parts
    // that are no number read as 0, milliseconds and day of week stay 0.
    MSystemTime(const MString& text);
    // A bare number is neither: say TDateTime(days) or MString(text).
    MSystemTime(double) = delete;

    static MSystemTime CurrentLocal();
    static MSystemTime CurrentUTC();

    // A calendar value as days since 1899-12-30 (raising for fields out of
    // range); a duration as its number of days; a span value as 0.
    TDateTime DateTime() const;

    // "Y-MM-DD hh:mm:ss", the year without leading zeros ("5-01-02 03:04:05").
    MString ToString() const;
    // ToString() and ".mmm", the last three digits of the milliseconds.
    MString ToStringMS() const;
    MString DateString() const { return ToString().Left(MString(" ")); }
    MString TimeString() const { return ToString().Right(MString(" ")); }

    // This time shifted forward by a span value or a duration; adding a
    // calendar value raises "Addition of full dates not allowed".
    MSystemTime operator+(const MSystemTime& other) const;
    // This time shifted back by a span value; otherwise the span value from
    // other to this time (span 0 when they are equal).
    MSystemTime operator-(const MSystemTime& other) const;

    // Compared as file times: milliseconds count, day of week and span do not.
    bool operator==(const MSystemTime& other) const;
    bool operator<(const MSystemTime& other) const;
    bool operator>(const MSystemTime& other) const;

    SYSTEMTIME time{};
    // Days; not 0 only in a span value.
    double span = 0;
};

}  // namespace Core
