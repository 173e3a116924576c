// The number texts of MString: the writers behind the number constructors and
// the one reader behind ToIntDef and ToDouble. Private to baselib.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Core {

// Decimal digits with a leading "-" when negative; exact for every value.
std::string SignedText(int64_t value);
std::string UnsignedText(uint64_t value);

// An integral value in the 64-bit range as its integer text; otherwise 9
// significant digits with the regional decimal separator, no "0" before the
// separator and no trailing zeros after it (3.25 "3.25", -0.5 "-.5", 0.05
// ".05", 1234567890.5 "1234567890"). Infinities and NaN give "INF", "-INF"
// and "NAN".
std::string DoubleText(double value);

// The decimal separator of the current locale (LC_NUMERIC), "." by default.
char DecimalSeparator();

// Reads an optional sign, digits, optionally one "." or "," and more digits,
// nothing else; a sign or a separator alone reads as 0. False, with value
// unchanged, for any other text.
bool ReadNumber(std::string_view text, double& value);

}  // namespace Core
