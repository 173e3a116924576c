/*
 * Turns bytes into hexadecimal text through a digit table and reads such text back one character
 * at a time, pairing digits across whatever separators lie between them.
 */
#include "codec/HexText.h"

#include "Object/Exception.h"

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsSeparator(char c) {
    static constexpr std::string_view kSeparators = " \t\r\nxXhH$()[]{},;:-_/\\*+'\"";
    return kSeparators.find(c) != std::string_view::npos;
}

}  // namespace

std::string BytesToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would give a negative index without this cast.
        const auto b = static_cast<unsigned char>(c);
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::string HexToBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 2);
    // The high digit that waits for its partner, or -1. A separator leaves it alone, so "4 1"
    // gives 4 << 4 | 1 = 0x41, just as "41" does.
    int high = -1;
    for (const char c : text) {
        const int value = DigitValue(c);
        if (value < 0) {
            if (!IsSeparator(c)) Core::Raise(kHexFormatErrorCode, "Input is not an valid Hexadecimal Format.");
            continue;
        }
        if (high < 0) {
            high = value;
        } else {
            bytes += static_cast<char>(high << 4 | value);
            high = -1;
        }
    }
    return bytes;
}
