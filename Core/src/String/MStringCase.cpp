// Case changes over A-Z and the Latin letters of Windows-1252: 0xC0-0xD6 and
// 0xD8-0xDE are the upper-case partners of 0xE0-0xF6 and 0xF8-0xFE. Every other
// byte (0xD7, 0xF7, 0xDF, 0xFF among them) is no letter and never changes.
#include "String/MString.h"

#include "Object/Exception.h"

#include <array>

namespace Core {

namespace {

constexpr int kLowerCaseCode = 28259516;
constexpr int kUpperCaseCode = 41221032;

constexpr bool IsUpper(unsigned c) { return (c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }
constexpr bool IsLower(unsigned c) { return (c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xFE && c != 0xF7); }

struct CaseTables {
    std::array<char, 256> lower{};
    std::array<char, 256> upper{};
    std::array<bool, 256> letter{};
};

constexpr CaseTables MakeCaseTables() {
    CaseTables t;
    for (unsigned c = 0; c < 256; ++c) {
        t.lower[c] = static_cast<char>(IsUpper(c) ? c + 0x20 : c);
        t.upper[c] = static_cast<char>(IsLower(c) ? c - 0x20 : c);
        t.letter[c] = IsUpper(c) || IsLower(c);
    }
    return t;
}

constexpr CaseTables kCase = MakeCaseTables();

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// A copy of text with every byte mapped through table.
MString Mapped(const MString& text, const std::array<char, 256>& table) {
    MString result(text);
    if (text.Length() == 0) return result;
    char* bytes = result.str();
    for (int i = 0; i < result.Length(); ++i) bytes[i] = table[Byte(bytes[i])];
    return result;
}

}  // namespace

MString MString::LowerCase() const {
    return Guarded(kLowerCaseCode, [&] { return Mapped(*this, kCase.lower); });
}

MString MString::UpperCase() const {
    return Guarded(kUpperCaseCode, [&] { return Mapped(*this, kCase.upper); });
}

MString MString::CapWords() const {
    MString result(*this);
    if (length_ == 0) return result;
    char* bytes = result.str();
    bool inWord = false;
    for (int i = 0; i < result.length_; ++i) {
        const unsigned char c = Byte(bytes[i]);
        if (!kCase.letter[c]) {
            inWord = false;
            continue;
        }
        bytes[i] = inWord ? kCase.lower[c] : kCase.upper[c];
        inWord = true;
    }
    return result;
}

}  // namespace Core
