// Reading numbers back from text.
#include "String/MString.h"

#include "Object/Exception.h"
#include "String/NumberText.h"

#include <cstdint>
#include <limits>

namespace Core {

namespace {

constexpr int kToIntDefCode = 32041663;
constexpr int kToDoubleCode = 42162352;

}  // namespace

int64_t MString::ToIntDef(int64_t defaultValue) const {
    return Guarded(kToIntDefCode, [&] {
        if (length_ == 0) return defaultValue;
        auto value = static_cast<double>(defaultValue);
        ReadNumber(view(), value);
        // Truncate toward zero; beyond the 64-bit range take the nearest end.
        constexpr double kLimit = 9223372036854775808.0;  // 2^63
        if (value >= kLimit) return std::numeric_limits<int64_t>::max();
        if (value < -kLimit) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(value);
    });
}

double MString::ToDouble() const {
    return Guarded(kToDoubleCode, [&] {
        double value = 0;
        ReadNumber(view(), value);
        return value;
    });
}

}  // namespace Core
