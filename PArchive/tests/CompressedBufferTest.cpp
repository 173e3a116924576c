#include "codec/CompressedBuffer.h"

#include "Object/Exception.h"

#include "codec/Crc32.h"
#include "codec/FormatConstants.h"
#include "codec/HexText.h"
#include "TestData.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

using CodecTest::BytesOf;

// The level as its number in test listings (the enum's byte would print raw).
static void PrintTo(TECLCompressionLevel level, std::ostream* out) { *out << int(level); }

namespace {

constexpr size_t kBlockLimit = ArchiveFormat::kBlockBufferSize;
constexpr TECLCompressionLevel kAllLevels[] = {eclNone,   zlibFastest, zlibNormal,  ppmNormal,  ppmMax,
                                               zlibMax,   ppmFastest,  bzipFastest, bzipNormal, bzipMax};

std::vector<uint8_t> Pack(const std::vector<uint8_t>& in, TECLCompressionLevel level, const std::string& pw = "",
                          bool skipCrc = true) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(ECLCompressAndEncryptBuffer(in, out, pw, level, skipCrc)) << "level " << int(level);
    return out;
}

bool Unpack(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, const std::string& pw = "",
            size_t limit = kBlockLimit) {
    return ECLDecompressAndDecryptBuffer(in, out, pw, limit);
}

void SetLE32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A buffer of level zlibMax whose payload zlib itself deflated from `data`
// (at zlibLevel), with a header that claims `claimed` unpacked bytes.
std::vector<uint8_t> ZlibBufferClaiming(const std::vector<uint8_t>& data, uint32_t claimed, int zlibLevel = 9) {
    uLongf length = compressBound(uLong(data.size()));
    std::vector<uint8_t> payload(length);
    compress2(payload.data(), &length, data.data(), uLong(data.size()), zlibLevel);
    std::vector<uint8_t> buffer(24, 0);
    // Room for the payload first: growing inside insert draws a false
    // -Warray-bounds from GCC 12 in optimised builds.
    buffer.reserve(buffer.size() + length);
    SetLE32(buffer, 0, ArchiveFormat::kBufferSignature);
    SetLE32(buffer, 4, uint32_t(length));
    SetLE32(buffer, 8, claimed);
    buffer[16] = zlibMax;
    buffer.insert(buffer.end(), payload.begin(), payload.begin() + long(length));
    return buffer;
}

}  // namespace

TEST(CompressedBuffer, StoredAbcWithChecksumHasTheExactBytes) {
    const std::vector<uint8_t> expected = {0x41, 0x41, 0x43, 0x53, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0xD0, 0x98,
                                           0x65, 0xCA, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63};
    EXPECT_EQ(Pack(BytesOf("abc"), eclNone, "", false), expected);
}

TEST(CompressedBuffer, StoredWithoutChecksumLeavesHeaderTailZeroAndPayloadPlain) {
    const auto in = CodecTest::TextLike(100);
    const auto out = Pack(in, eclNone);
    ASSERT_EQ(out.size(), 124u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 12, out.begin() + 24), std::vector<uint8_t>(12, 0));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 24, out.end()), in);
}

TEST(CompressedBuffer, StoredWithPasswordIsEncryptedAndMarked) {
    const auto in = CodecTest::TextLike(100);
    const auto out = Pack(in, eclNone, "pw");
    ASSERT_EQ(out.size(), 124u);
    EXPECT_EQ(out[18], 1);
    EXPECT_EQ(out[19], 1);
    EXPECT_NE(std::vector<uint8_t>(out.begin() + 24, out.end()), in);
    std::vector<uint8_t> back;
    ASSERT_TRUE(Unpack(out, back, "pw"));
    EXPECT_EQ(back, in);
}

TEST(CompressedBuffer, RefusesWhatItCannotPackOrRead) {
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_FALSE(ECLCompressAndEncryptBuffer({}, out, "", eclNone, true));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(ECLCompressAndEncryptBuffer(BytesOf("abc"), out, "", TECLCompressionLevel(10), true));
    EXPECT_FALSE(Unpack({}, out));
    EXPECT_FALSE(Unpack(std::vector<uint8_t>(23, 0), out));

    auto packed = Pack(BytesOf("abc"), eclNone);
    auto bad = packed;
    bad[16] = 10;
    EXPECT_FALSE(Unpack(bad, out));
    bad = packed;
    bad[0] = 'B';
    EXPECT_FALSE(Unpack(bad, out));
    bad = packed;
    SetLE32(bad, 4, 4);  // payload past the end
    EXPECT_FALSE(Unpack(bad, out));
    SetLE32(bad, 4, 0xFFFFFFFF);  // negative packed size
    EXPECT_FALSE(Unpack(bad, out));
    bad = packed;
    SetLE32(bad, 20, 0x80000000);  // negative extra header length
    EXPECT_FALSE(Unpack(bad, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3})) << "failures leave the output alone";
}

TEST(CompressedBuffer, ChecksumCatchesAChangedByteOnlyWhenPresent) {
    auto withCrc = Pack(BytesOf("abcdef"), eclNone, "", false);
    auto withoutCrc = Pack(BytesOf("abcdef"), eclNone);
    withCrc[26] ^= 1;
    withoutCrc[26] ^= 1;
    std::vector<uint8_t> out;
    EXPECT_FALSE(Unpack(withCrc, out));
    EXPECT_TRUE(Unpack(withoutCrc, out));
    EXPECT_EQ(out, BytesOf("abbdef"));
}

TEST(CompressedBuffer, ExtraHeaderLengthMovesThePayload) {
    auto packed = Pack(BytesOf("abc"), eclNone);
    SetLE32(packed, 20, 5);
    packed.insert(packed.begin() + 24, {9, 9, 9, 9, 9});
    std::vector<uint8_t> out;
    ASSERT_TRUE(Unpack(packed, out));
    EXPECT_EQ(out, BytesOf("abc"));
}

TEST(CompressedBuffer, StoredReadsThePackedSizeWhateverTheUnpackedFieldSays) {
    auto packed = Pack(BytesOf("abc"), eclNone);
    SetLE32(packed, 8, 1000);
    std::vector<uint8_t> out;
    ASSERT_TRUE(Unpack(packed, out));
    EXPECT_EQ(out, BytesOf("abc"));
}

TEST(CompressedBuffer, EncryptedBufferNeedsAPassword) {
    std::vector<uint8_t> out;
    EXPECT_FALSE(Unpack(Pack(BytesOf("abc"), zlibNormal, "pw"), out, ""));
}

// Every decoder bounds its output by the caller's limit, whatever the header claims.
TEST(CompressedBuffer, DecodedOutputNeverExceedsTheCallersLimit) {
    const std::vector<uint8_t> big(kBlockLimit + 1, 'z');
    std::vector<uint8_t> out;
    for (const uint32_t claimed : {0u, 10u, uint32_t(kBlockLimit), 0x7FFFFFFFu}) {
        const auto bomb = ZlibBufferClaiming(big, claimed);
        EXPECT_FALSE(Unpack(bomb, out)) << claimed;
        EXPECT_TRUE(Unpack(bomb, out, "", kBlockLimit + 1)) << claimed;
        EXPECT_EQ(out.size(), big.size());
    }
    for (const TECLCompressionLevel level : {eclNone, bzipMax, ppmFastest}) {
        const auto packed = Pack(std::vector<uint8_t>(1000, 'q'), level);
        EXPECT_FALSE(Unpack(packed, out, "", 999)) << int(level);
        EXPECT_TRUE(Unpack(packed, out, "", 1000)) << int(level);
    }
}

TEST(CompressedBuffer, TruncatedStreamsFail) {
    std::vector<uint8_t> out;
    for (const TECLCompressionLevel level : {zlibNormal, bzipNormal, ppmNormal}) {
        auto packed = Pack(CodecTest::TextLike(50000), level);
        packed.resize(packed.size() - 10);
        SetLE32(packed, 4, uint32_t(packed.size() - 24));
        EXPECT_FALSE(Unpack(packed, out)) << int(level);
    }
}

TEST(CompressedBuffer, PpmTotalMustMatchTheUnpackedSize) {
    auto packed = Pack(BytesOf("abcabcabc"), ppmFastest);
    SetLE32(packed, 8, 8);
    std::vector<uint8_t> out;
    EXPECT_FALSE(Unpack(packed, out));
}

// Round trips of the short lengths at every level, with and without password.
TEST(CompressedBuffer, ShortRoundTripsAtEveryLevel) {
    for (const size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 33u})
        for (const TECLCompressionLevel level : kAllLevels)
            for (const std::string pw : {"", "secret"}) {
                const auto in = CodecTest::Random(length, uint32_t(length + level));
                std::vector<uint8_t> out;
                ASSERT_TRUE(Unpack(Pack(in, level, pw, false), out, pw)) << length << "/" << int(level) << "/" << pw;
                EXPECT_EQ(out, in) << length << "/" << int(level) << "/" << pw;
            }
}

TEST(CompressedBuffer, PackingIntoAFixedBufferFailsOnlyWhenTheResultPassesItsEnd) {
    const auto in = CodecTest::TextLike(70000, 3);
    for (const TECLCompressionLevel level : kAllLevels) {
        const std::vector<uint8_t> packed = Pack(in, level, "secret");
        std::vector<uint8_t> exact(packed.size());
        EXPECT_EQ(ECLCompressAndEncryptInto(in, exact, "secret", level, true), packed.size()) << int(level);
        EXPECT_EQ(exact, packed) << int(level);
        std::vector<uint8_t> oneShort(packed.size() - 1);
        EXPECT_EQ(ECLCompressAndEncryptInto(in, oneShort, "secret", level, true), 0u) << int(level);
    }
}

// The zlib levels' payloads are zlib-format streams both ways: what the
// packing writes, zlib's own inflate decodes to the input, and what zlib
// deflated (at the level's zlib setting), the unpacking decodes, with the
// writer's exact size hint, with none and with one too small (so the room
// grows), into a vector and into a buffer of the exact size. Inputs: one
// byte, short and long text, incompressible bytes, and a mix that repeats
// across 32 KiB windows.
TEST(CompressedBuffer, DeflatePayloadsAreZlibStreamsBothWays) {
    std::vector<uint8_t> mixed = CodecTest::TextLike(300000, 11);
    const std::vector<uint8_t> noise = CodecTest::Random(100000, 12);
    mixed.insert(mixed.begin() + 150000, noise.begin(), noise.end());
    mixed.insert(mixed.end(), mixed.begin() + 120000, mixed.begin() + 260000);
    const std::vector<std::vector<uint8_t>> inputs = {BytesOf("a"), CodecTest::TextLike(1000, 3),
                                                      CodecTest::Random(70000, 4), mixed,
                                                      CodecTest::TextLike(4063256, 5)};
    const std::pair<TECLCompressionLevel, int> levels[] = {{zlibFastest, 1}, {zlibNormal, 5}, {zlibMax, 9}};
    for (const auto& [level, zlibLevel] : levels)
        for (const std::vector<uint8_t>& in : inputs) {
            const std::string what = std::to_string(int(level)).append("/").append(std::to_string(in.size()));
            const std::vector<uint8_t> packed = Pack(in, level, "", false);
            ASSERT_GT(packed.size(), 24u) << what;
            EXPECT_EQ(packed[16], level) << what;
            std::vector<uint8_t> inflated(in.size() + 1);
            uLongf inflatedLength = uLongf(inflated.size());
            ASSERT_EQ(uncompress(inflated.data(), &inflatedLength, packed.data() + 24, uLong(packed.size() - 24)), Z_OK)
                << what;
            inflated.resize(inflatedLength);
            EXPECT_TRUE(inflated == in) << what;

            std::vector<uint8_t> zlibWritten = ZlibBufferClaiming(in, 0, zlibLevel);
            zlibWritten[16] = level;
            for (const uint32_t hint : {uint32_t(in.size()), 0u, uint32_t(in.size() / 3)}) {
                SetLE32(zlibWritten, 8, hint);
                std::vector<uint8_t> out;
                ASSERT_TRUE(Unpack(zlibWritten, out)) << what << " hint " << hint;
                EXPECT_TRUE(out == in) << what << " hint " << hint;
                std::vector<uint8_t> exact(in.size());
                EXPECT_EQ(ECLDecompressAndDecryptInto(zlibWritten, exact, ""), std::optional<size_t>(in.size()))
                    << what << " hint " << hint;
                EXPECT_TRUE(exact == in) << what << " hint " << hint;
            }
        }
    // zlib's stream of nothing decodes to no bytes, which no buffer holds.
    std::vector<uint8_t> out;
    EXPECT_FALSE(Unpack(ZlibBufferClaiming({}, 0), out));
}

// Unpacking into a buffer of fixed size gives the bytes of the vector
// unpacking when they fit exactly and fails when they are one byte more; an
// encrypted payload is decrypted in the input itself.
TEST(CompressedBuffer, UnpackingIntoAFixedBufferMayFillItButNeverPassIt) {
    const auto in = CodecTest::TextLike(70000, 4);
    for (const TECLCompressionLevel level : kAllLevels)
        for (const std::string pw : {"", "secret"}) {
            const std::string what = std::to_string(int(level)).append("/").append(pw);
            const std::vector<uint8_t> packed = Pack(in, level, pw, false);
            std::vector<uint8_t> input = packed;
            std::vector<uint8_t> exact(in.size());
            EXPECT_EQ(ECLDecompressAndDecryptInto(input, exact, pw), std::optional<size_t>(in.size())) << what;
            EXPECT_TRUE(exact == in) << what;
            EXPECT_EQ(input != packed, !pw.empty()) << what;
            input = packed;
            std::vector<uint8_t> oneShort(in.size() - 1);
            EXPECT_EQ(ECLDecompressAndDecryptInto(input, oneShort, pw), std::nullopt) << what;
        }
}

// The largest block payload: 4 MiB of text-like bytes at every level (one test
// per level, so that they run side by side), with and without password. Kept
// compressible so that the PPM levels stay quick.
class FourMebibyteRoundTrip : public ::testing::TestWithParam<TECLCompressionLevel> {};

TEST_P(FourMebibyteRoundTrip, WithAndWithoutPassword) {
    static const auto in = CodecTest::TextLike(kBlockLimit);
    const TECLCompressionLevel level = GetParam();
    for (const std::string pw : {"", "secret"}) {
        const auto packed = Pack(in, level, pw, false);
        if (level != eclNone) {
            EXPECT_LT(packed.size(), in.size() / 2) << int(level);
        }
        std::vector<uint8_t> out;
        ASSERT_TRUE(Unpack(packed, out, pw)) << int(level) << "/" << pw;
        EXPECT_TRUE(out == in) << int(level) << "/" << pw;
    }
}

INSTANTIATE_TEST_SUITE_P(CompressedBuffer, FourMebibyteRoundTrip, ::testing::ValuesIn(kAllLevels),
                         [](const auto& info) { return "Level" + std::to_string(int(info.param)); });

// A wrong password never gives back the original bytes: the decoders or the
// checksum refuse, and a stored buffer without checksum yields other bytes.
TEST(CompressedBuffer, WrongPasswordNeverYieldsTheOriginal) {
    const auto in = CodecTest::TextLike(20000);
    for (const TECLCompressionLevel level : kAllLevels)
        for (const bool skipCrc : {true, false}) {
            const auto packed = Pack(in, level, "right", skipCrc);
            std::vector<uint8_t> out;
            const bool ok = Unpack(packed, out, "wrong");
            if (level == eclNone && skipCrc) {
                EXPECT_TRUE(ok);
                EXPECT_NE(out, in);
            } else {
                EXPECT_FALSE(ok) << int(level) << "/" << skipCrc;
            }
        }
}

TEST(CompressedBuffer, StringWrappersReadPackedBytesAndTheirHexAlike) {
    std::string packed, hex, back;
    ASSERT_TRUE(ECLCompressAndEncryptString("payload", packed, "pw", eclNone, true, false));
    ASSERT_TRUE(ECLCompressAndEncryptString("payload", hex, "pw", eclNone, true, true));
    EXPECT_EQ(packed.size(), 31u);
    EXPECT_EQ(hex, BytesToHex(packed));
    ASSERT_TRUE(ECLDecompressAndDecryptString(packed, back, "pw", 270));
    EXPECT_EQ(back, "payload");
    back = "stale";
    ASSERT_TRUE(ECLDecompressAndDecryptString(hex, back, "pw", 270));
    EXPECT_EQ(back, "payload");
    EXPECT_FALSE(ECLDecompressAndDecryptString(hex, back, "", 270));
    EXPECT_EQ(back, "");
    EXPECT_FALSE(ECLCompressAndEncryptString("", back, "", eclNone, true, false));
    EXPECT_THROW(ECLDecompressAndDecryptString("not hex!", back, "pw", 270), Core::Exception);
}
