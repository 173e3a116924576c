#include "codec/Crc32.h"
#include "codec/HexText.h"
#include "codec/Ripemd128.h"

#include "Object/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(const THash_RipeMD128::Digest& d) {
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
    EXPECT_EQ(Hex(THash_RipeMD128::Of("12345678901234567890123456789012345678901234567890123456789012345678901234567890")),
              "3f45ef194732c2dbb2c4a2c769795fa3");
}

TEST(Ripemd128, PiecewiseUpdatesMatchOneShotAcrossBlockBoundaries) {
    const std::string message(1000, 'a');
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
    EXPECT_EQ(CRC32(0x12345678, "abc", 0), 0x12345678u);
    EXPECT_EQ(CRC32(0x12345678, nullptr, 5), 0x12345678u);
    // The wide loop and the byte loop agree, whatever the split.
    const std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
    EXPECT_EQ(CRC32(CRC32(0, text.data(), 13), text.data() + 13, text.size() - 13), CRC32(0, text.data(), text.size()));
}

TEST(HexText, UpperCaseOutAndTolerantIn) {
    EXPECT_EQ(BytesToHex(std::string("\x00\x7f\xab", 3)), "007FAB");
    EXPECT_EQ(HexToBytes("007fab"), std::string("\x00\x7f\xab", 3));
    EXPECT_EQ(HexToBytes("$00 7F-AB\r\n"), std::string("\x00\x7f\xab", 3));
    EXPECT_EQ(HexToBytes("ABC"), std::string("\xab", 1));
    try {
        HexToBytes("00ZZ");
        FAIL() << "no failure";
    } catch (const Core::Exception& e) {
        EXPECT_EQ(e.Message(), std::to_string(kHexFormatErrorCode) + ",Input is not an valid Hexadecimal Format.");
    }
}
