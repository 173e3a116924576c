/*
 * Turns system times into file times, shifts them to local time and compares them; equality, less
 * and greater all read the sign of Platform::CompareFileTime, so they agree on one order.
 */
#include "IO/MFileTime.h"

#include "IO/MSystemTime.h"

namespace Core {

MFileTime::MFileTime(const MSystemTime& systemTime) { Platform::SystemTimeToFileTime(systemTime.time, time); }

MFileTime MFileTime::ToLocal() const {
    MFileTime local;
    Platform::FileTimeToLocalFileTime(time, local.time);
    return local;
}

bool MFileTime::operator==(const MFileTime& other) const { return Platform::CompareFileTime(time, other.time) == 0; }

bool MFileTime::operator<(const MFileTime& other) const { return Platform::CompareFileTime(time, other.time) < 0; }

bool MFileTime::operator>(const MFileTime& other) const { return Platform::CompareFileTime(time, other.time) > 0; }

}  // namespace Core
