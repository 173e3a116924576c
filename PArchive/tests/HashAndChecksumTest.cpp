/*
 * Checks the digest, checksum and hex helpers of the codec folder against fixed answers and
 * independent calculations. The digest tests compare lower-case hex text, for whole messages and
 * for messages fed in pieces. The checksum tests treat the running value as plain input and
 * output, so a result can be passed straight back in as the next start value.
 */
#include "codec/Crc32.h"
#include "codec/FormatConstants.h"
#include "codec/HexText.h"
#include "codec/Ripemd128.h"

#include "Object/Exception.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string Hex(const THash_RipeMD128::Digest& d) {
    // BytesToHex writes upper case, while the expected digests below are in lower case.
    std::string text = BytesToHex({reinterpret_cast<const char*>(d.data()), d.size()});
    for (char& c : text) c = char(std::tolower(c));
    return text;
}

}  // namespace

TEST(Ripemd128, StandardVectors) {
    EXPECT_EQ(Hex(THash_RipeMD128::Of("")), "cdf26213a150dc3ecb610f18f6b38b46");
    EXPECT_EQ(Hex(THash_RipeMD128::Of("a")), "86be7afa339d0fc7cfc785e72f578d33");
    EXPECT_EQ(Hex(THash_RipeMD128::Of("abc")), "c14a12199c66e4ba84636b0f69144c77");
    EXPECT_EQ(Hex(THash_RipeMD128::Of("message digest")), "9e327b3d6e523062afc1132d7df9d1b8");
    // Eighty bytes need a second 64-byte block; the shorter inputs above fit in one, padding
    // included.
    EXPECT_EQ(Hex(THash_RipeMD128::Of("12345678901234567890123456789012345678901234567890123456789012345678901234567890")),
              "3f45ef194732c2dbb2c4a2c769795fa3");
}

TEST(Ripemd128, PiecewiseUpdatesMatchOneShotAcrossBlockBoundaries) {
    const std::string message(1000, 'a');
    // The steps vary how pieces fill and overrun the 64-byte block. The padding stays the same:
    // 1000 bytes always end 40 bytes into a block, after 15 full ones.
    for (const size_t step : {1u, 7u, 55u, 56u, 63u, 64u, 65u}) {
        THash_RipeMD128 hash;
        for (size_t at = 0; at < message.size(); at += step) {
            const std::string piece = message.substr(at, step);
            hash.Update({reinterpret_cast<const uint8_t*>(piece.data()), piece.size()});
        }
        EXPECT_EQ(Hex(hash.Final()), Hex(THash_RipeMD128::Of(message))) << "step " << step;
    }
}

TEST(Crc32, ArchiveVariantWithoutInversion) {
    EXPECT_EQ(CRC32(0, "abc", 3), 0xCA6598D0u);
    // No bytes, or a null pointer even with a length of 5, leave the start value unchanged.
    EXPECT_EQ(CRC32(0x12345678, "abc", 0), 0x12345678u);
    EXPECT_EQ(CRC32(0x12345678, nullptr, 5), 0x12345678u);
    // The wide loop and the byte loop agree, whatever the split.
    const std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
    EXPECT_EQ(CRC32(CRC32(0, text.data(), 13), text.data() + 13, text.size() - 13), CRC32(0, text.data(), text.size()));
}

// Against two references that share no code with it: a bit-at-a-time
// register over the format's polynomial, and zlib's crc32 with its
// inversions undone. Lengths around the widths that fast loops fold, from
// unaligned starts, from several start values.
TEST(Crc32, EqualsABitwiseReferenceAndZlib) {
    const auto bitwise = [](uint32_t crc, const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            crc ^= p[i];
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ ArchiveFormat::kCrcPolynomial : crc >> 1;
        }
        return crc;
    };
    // Room for the furthest read: offset 7 plus length 65536 ends at 65543.
    std::vector<uint8_t> bytes(70000);
    // A fixed nonzero seed repeats the same bytes on each run; from zero, the shifts and xors
    // would stay at zero.
    uint32_t state = 2463534242u;
    for (uint8_t& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = uint8_t(state >> 24);
    }
    for (const size_t offset : {0u, 1u, 3u, 7u})
        for (const size_t length : {1u, 7u, 8u, 15u, 16u, 63u, 64u, 65u, 255u, 256u, 4095u, 65536u})
            for (const uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
                const uint8_t* p = bytes.data() + offset;
                const uint32_t expected = bitwise(start, p, length);
                EXPECT_EQ(CRC32(start, p, length), expected) << offset << "/" << length << "/" << start;
                // zlib inverts the value on entry and on exit, so start 0 goes in as 0xFFFFFFFF
                // and the outer inversion undoes the last one.
                EXPECT_EQ(uint32_t(~crc32(~start, p, uInt(length))), expected) << offset << "/" << length << "/" << start;
            }
}

TEST(HexText, UpperCaseOutAndTolerantIn) {
    // The explicit length 3 is needed because the leading zero byte would otherwise end the
    // string.
    EXPECT_EQ(BytesToHex(std::string("\x00\x7f\xab", 3)), "007FAB");
    EXPECT_EQ(HexToBytes("007fab"), std::string("\x00\x7f\xab", 3));
    EXPECT_EQ(HexToBytes("$00 7F-AB\r\n"), std::string("\x00\x7f\xab", 3));
    // A last digit without a partner is dropped: AB gives one byte, C none.
    EXPECT_EQ(HexToBytes("ABC"), std::string("\xab", 1));
    try {
        HexToBytes("00ZZ");
        FAIL() << "no failure";
    } catch (const Core::Exception& e) {
        EXPECT_EQ(e.Message(), std::to_string(kHexFormatErrorCode) + ",Input is not an valid Hexadecimal Format.");
    }
}
