// The file time of the catalogue interfaces: 100-nanosecond intervals since
// 1601-01-01.
#pragma once

#include "Platform/WinTime.h"

namespace Core {

class MSystemTime;

// A plain value holding one FILETIME; UTC unless ToLocal made it.
class MFileTime {
public:
    // Zero.
    MFileTime() = default;
    MFileTime(const FILETIME& fileTime) : time(fileTime) {}
    // The calendar fields as a file time; zero when they are no valid date and
    // time from the year 1601 on (a duration, a span value, an all-zero value).
    MFileTime(const MSystemTime& systemTime);

    // This UTC time in local time (with the zone's offset at that instant);
    // zero when it cannot be converted.
    MFileTime ToLocal() const;

    bool operator==(const MFileTime& other) const;
    bool operator<(const MFileTime& other) const;
    bool operator>(const MFileTime& other) const;
    bool operator!=(const MFileTime& other) const { return !(*this == other); }

    FILETIME time{};
};

}  // namespace Core
