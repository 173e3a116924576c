/*
 * Converts folder names between UTF-8 and the IMAP form, with UTF-16 units as the step in between.
 * Decoding copies plain text and hands what stands between "&" and "-" to a base64 reader, which
 * gives either a complete result or nothing; in the latter case the stretch is copied unchanged.
 * Encoding gathers the characters outside printable ASCII and writes them as one stretch once a
 * printable character or the end of the name follows. No state is kept between calls.
 */
#include "ModifiedUtf7.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Mail {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

// The position in the alphabet is the value. The loop stops at 64 so that the terminating zero of
// the array is not taken for a digit; "/" and "=" give -1.
int AlphabetValue(char c) {
    for (int i = 0; i < 64; ++i)
        if (kAlphabet[i] == c) return i;
    return -1;
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The UTF-8 of a base64 stretch; nothing when it is not whole UTF-16.
std::optional<std::string> DecodeStretch(std::string_view stretch) {
    std::vector<uint16_t> units;
    uint32_t bits = 0;
    int count = 0;
    for (char c : stretch) {
        const int value = AlphabetValue(c);
        if (value < 0) return std::nullopt;
        // Used bits are not cleared but shift out at the top. That does no harm, as count stays at
        // 21 or less and only the low count bits are read.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 16) {
            count -= 16;
            // "APw" is 0, 15, 48: after 18 bits, count is 2 and the unit is 0x00FC.
            units.push_back(static_cast<uint16_t>((bits >> count) & 0xFFFF));
        }
    }
    // One or two characters hold less than 16 bits and so give no unit.
    if (units.empty()) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t code = units[i];
        if (code >= 0xD800 && code < 0xDC00) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000) return std::nullopt;
            // The increment consumes the low surrogate too: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (code >= 0xDC00 && code < 0xE000) {
            return std::nullopt;
        }
        AppendUtf8(out, code);
    }
    return out;
}

// The code points of UTF-8 text; a byte that begins no valid sequence counts
// as the character of that byte's value.
std::vector<uint32_t> CodePoints(std::string_view text) {
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        uint32_t code = extra == 3 ? byte & 0x07 : extra == 2 ? byte & 0x0F : extra == 1 ? byte & 0x1F : byte;
        // A sequence must end within the text. For a single byte the added 1 makes the test hold
        // at the last position too.
        bool valid = i + static_cast<size_t>(extra) < text.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Only the first byte is consumed here, so the bytes after it are read afresh.
        if (!valid) {
            extra = 0;
            code = byte;
        }
        codes.push_back(code);
        i += static_cast<size_t>(extra) + 1;
    }
    return codes;
}

}  // namespace

std::string DecodeFolderName(std::string_view encoded) {
    std::string out;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '&') {
            out += encoded[i];
            continue;
        }
        const size_t end = encoded.find('-', i + 1);
        // Without a closing "-" the rest is copied from the "&" on, and nothing is left to scan.
        if (end == std::string_view::npos) {
            out += encoded.substr(i);
            break;
        }
        if (end == i + 1) {
            out += '&';
        } else if (const std::optional<std::string> text = DecodeStretch(encoded.substr(i + 1, end - i - 1))) {
            out += *text;
        } else {
            out += encoded.substr(i, end - i + 1);
        }
        // Stops on the "-", which the loop's own increment then passes.
        i = end;
    }
    return out;
}

std::string EncodeFolderName(std::string_view name) {
    std::string out;
    std::vector<uint16_t> pending;
    auto flush = [&] {
        if (pending.empty()) return;
        out += '&';
        uint32_t bits = 0;
        int count = 0;
        for (uint16_t unit : pending) {
            // At most 4 bits are left over from the unit before, so 20 bits are in use at the
            // most.
            bits = (bits << 16) | unit;
            count += 16;
            while (count >= 6) {
                count -= 6;
                out += kAlphabet[(bits >> count) & 0x3F];
            }
        }
        // Zero bits fill the last digit: U+00FC leaves 1100 after "AP", which becomes 110000, the
        // "w" of "APw".
        if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3F];
        out += '-';
        pending.clear();
    };
    for (uint32_t code : CodePoints(name)) {
        if (code >= 0x20 && code <= 0x7E) {
            // Waiting units must go out before this character, or the order of the name would
            // change.
            flush();
            out += code == '&' ? std::string("&-") : std::string(1, static_cast<char>(code));
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            pending.push_back(static_cast<uint16_t>(0xD800 + (code >> 10)));
            pending.push_back(static_cast<uint16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            pending.push_back(static_cast<uint16_t>(code));
        }
    }
    // A name that ends in a non-ASCII character still has units waiting here.
    flush();
    return out;
}

}  // namespace Mail
