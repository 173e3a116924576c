/*
 * Converts between numbers and decimal text. Both integer writers share one template, and
 * DoubleText passes integral values in the 64-bit range and its scaled digits through them, so it
 * places only the sign, zeros and separator itself. Writing uses the locale's separator, while
 * ReadNumber takes "." and "," alike and parses a rebuilt string that does not depend on the
 * locale.
 */
#include "String/NumberText.h"

#include "Object/Exception.h"

#include <charconv>
#include <clocale>
#include <cmath>

namespace Core {

namespace {

constexpr int kIntegerWriterCode = 42212953;
constexpr int kDoubleWriterCode = 35153128;
constexpr int kReaderCode = 29753638;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void DropTrailingZeros(std::string& digits) {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

template <class Integer>
std::string IntegerText(Integer value) {
    return Guarded(kIntegerWriterCode, [&] {
        // The longest results, -9223372036854775808 and 18446744073709551615, take 20 characters.
        // to_chars writes no terminating zero, so the string is cut at the end pointer.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    });
}

}  // namespace

std::string SignedText(int64_t value) { return IntegerText(value); }

std::string UnsignedText(uint64_t value) { return IntegerText(value); }

char DecimalSeparator() {
    const lconv* conventions = std::localeconv();
    const char* point = conventions ? conventions->decimal_point : nullptr;
    return point && point[0] ? point[0] : '.';
}

std::string DoubleText(double value) {
    return Guarded(kDoubleWriterCode, [&]() -> std::string {
        if (std::isnan(value)) return "NAN";
        if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
        // Also catches -0.0, which compares equal to 0. Zero must not reach the scaling below,
        // where multiplying by 10 would never end.
        if (value == 0) return "0";
        constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63
        // The upper bound is exclusive because 2^63 itself does not fit int64_t, while -2^63 does.
        if (value >= -kInt64Limit && value < kInt64Limit && value == std::trunc(value))
            return SignedText(static_cast<int64_t>(value));

        std::string text = value < 0 ? "-" : "";
        // Scale the magnitude to nine integer digits, counting the steps; each
        // product is rounded to a double, which fixes the digits.
        double magnitude = std::fabs(value);
        int exponent = 0;
        while (magnitude < 100000000.0) {
            magnitude *= 10;
            ++exponent;
        }
        while (magnitude > 1000000000.0) {
            magnitude *= 0.1;
            --exponent;
        }
        // The cast cuts off instead of rounding: 1234567890.5 is scaled to about 123456789.05 with
        // exponent -1 and gives "123456789", and the first branch adds one zero.
        std::string digits = UnsignedText(static_cast<uint64_t>(magnitude));
        const char separator = DecimalSeparator();
        if (exponent < 0) {
            text += digits;
            text.append(static_cast<size_t>(-exponent), '0');
        } else if (exponent <= 9) {
            // 3.25 takes 8 steps to 325000000, so 1 digit is whole and the fraction is "25". At 9
            // steps no digit is whole and the separator comes first.
            const size_t whole = static_cast<size_t>(9 - exponent);
            std::string fraction = digits.substr(whole);
            DropTrailingZeros(fraction);
            text += digits.substr(0, whole);
            if (!fraction.empty()) {
                text += separator;
                text += fraction;
            }
        } else {
            DropTrailingZeros(digits);
            text += separator;
            // 0.05 takes 10 steps to 500000000, so one zero goes between the separator and the
            // "5".
            text.append(static_cast<size_t>(exponent - 9), '0');
            text += digits;
        }
        return text;
    });
}

bool ReadNumber(std::string_view text, double& value) {
    return Guarded(kReaderCode, [&] {
        size_t i = 0;
        bool negative = false;
        if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
            negative = text[0] == '-';
            i = 1;
        }
        // Rebuilt as "0<digits>.<digits>0" for the exact, locale-free reader.
        std::string plain = "0";
        while (i < text.size() && IsDigit(text[i])) plain += text[i++];
        plain += '.';
        if (i < text.size()) {
            if (text[i] != '.' && text[i] != ',') return false;
            ++i;
            while (i < text.size() && IsDigit(text[i])) plain += text[i++];
            if (i < text.size()) return false;
        }
        // The zeros at both ends keep a digit on each side of the point: ".5" becomes "0.50", and
        // a lone sign or an empty text "0.0".
        plain += '0';
        double read = 0;
        const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), read, std::chars_format::fixed);
        if (result.ec == std::errc::result_out_of_range) read = HUGE_VAL;
        value = negative ? -read : read;
        return true;
    });
}

}  // namespace Core
