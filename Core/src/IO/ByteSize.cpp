// Size texts: reading "1,5 G", writing "1 024 KB" and "11 MB".
#include "IO/ByteSize.h"

#include "Object/Exception.h"

#include <limits>
#include <string>
#include <string_view>

namespace Core {

namespace {

constexpr int kS2bCode = 82764705;
constexpr int kB2sCode = 86503834;
constexpr int kB2tsCode = 57894604;

constexpr int64_t kKilo = 1024;

// count / 1024, a remainder counting as one more; cannot overflow.
int64_t CeilKilo(int64_t count) { return count / kKilo + (count % kKilo > 0 ? 1 : 0); }

// The decimal text of value with a blank after every group of three digits
// counted from the right, the last group included.
std::string Grouped(int64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        text += digits[i];
        if ((digits.size() - 1 - i) % 3 == 0) text += ' ';
    }
    return text;
}

// Truncates toward zero, the ends of the 64-bit range taken beyond them.
int64_t ToInt64(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (value >= kLimit) return std::numeric_limits<int64_t>::max();
    if (value < -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace

int64_t s2b(MString text) {
    return Guarded(kS2bCode, [&] {
        const MString size = text.UpperCase().Replace(MString(" "), MString(""));
        struct Unit {
            char letter;
            double factor;
        };
        constexpr Unit kUnits[] = {{'K', 1024.0}, {'M', 1024.0 * 1024}, {'G', 1024.0 * 1024 * 1024}, {'B', 1.0}};
        for (const Unit& unit : kUnits) {
            const int at = size.Pos(unit.letter);
            if (at != 0) return ToInt64(size.Left(at).ToDouble() * unit.factor);
        }
        return ToInt64(size.ToDouble());
    });
}

MString b2s(int64_t bytes) {
    return Guarded(kB2sCode, [&] {
        if (bytes < 0) return MString("");
        return MString(Grouped(CeilKilo(bytes)) + "KB");
    });
}

MString b2ts(int64_t bytes) {
    return Guarded(kB2tsCode, [&] {
        constexpr const char* kUnitNames[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
        int unit = 0;
        while (bytes > 10000) {
            bytes = CeilKilo(bytes);
            ++unit;
        }
        return MString(Grouped(bytes) + kUnitNames[unit]);
    });
}

}  // namespace Core
