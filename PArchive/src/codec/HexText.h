// Hexadecimal text of bytes, as the archive's string wrappers and its rescue
// record write and read it.
#pragma once

#include <string>
#include <string_view>

// Two upper-case digits per byte, high digit first.
std::string BytesToHex(std::string_view bytes);

// The bytes of hexadecimal text. Digits may be of either case; the separators
// and marks that such text commonly holds (blanks, tabs, line breaks, "x", "X",
// "h", "H", "$", ( ) [ ] { } , ; : - _ / \ * + ' and ") are skipped, and a last
// digit without its pair is dropped. Any other character raises
// kHexFormatErrorCode, "Input is not an valid Hexadecimal Format.".
std::string HexToBytes(std::string_view text);

inline constexpr int kHexFormatErrorCode = 70561938;
