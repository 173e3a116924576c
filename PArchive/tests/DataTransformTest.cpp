/*
 * Checks how a block is scored, how setting and score pick a compression level, and how
 * DT_Identity and DT_ECL turn a block into a payload and back. EncodeWith and DecodeWith give a
 * transform room for a full block and trim the result to the length it returns. Unscrambled takes
 * the position-dependent XOR off a DT_ECL payload, so that tests can read the header of the packed
 * buffer beneath. Failures arrive as exceptions, whose text FailureText hands back for comparison.
 */
#include "DataTransform.h"

#include "FailureText.h"
#include "Object/Exception.h"
#include "codec/FormatConstants.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using CoreTest::FailureText;

constexpr size_t kBuffer = ArchiveFormat::kBlockBufferSize;

// Encodes and returns the payload (trimmed to its length).
std::vector<uint8_t> EncodeWith(DataTransform& t, const std::vector<uint8_t>& block) {
    // The transform writes into the room it is given and returns how much it used, so the vector
    // starts at full size and is cut afterwards.
    std::vector<uint8_t> payload(kBuffer);
    payload.resize(size_t(t.Encode(payload, block)));
    return payload;
}

// Takes the payload by value, so whatever Decode does to its bytes stays in this copy. The wrong
// password test relies on that when it decodes one payload twice.
std::vector<uint8_t> DecodeWith(DataTransform& t, std::vector<uint8_t> payload) {
    std::vector<uint8_t> block(kBuffer);
    block.resize(size_t(t.Decode(block, payload)));
    return block;
}

// The packed buffer inside an encoded payload.
std::vector<uint8_t> Unscrambled(std::vector<uint8_t> payload) {
    // XOR with a value that depends on the position alone undoes itself, so the same step
    // scrambles and unscrambles.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] ^= uint8_t((i + ArchiveFormat::kScrambleAddend) % ArchiveFormat::kScrambleModulus);
    return payload;
}

}  // namespace

TEST(CompressionScore, KnownDistributions) {
    EXPECT_EQ(CompressionScore(std::vector<uint8_t>(1024, 0)), 1019);
    std::vector<uint8_t> even(1024);
    // Each of the 256 byte values occurs exactly four times, a perfectly even spread.
    for (size_t i = 0; i < even.size(); ++i) even[i] = uint8_t(i % 256);
    EXPECT_EQ(CompressionScore(even), 0);
    std::vector<uint8_t> hundred(100);
    for (size_t i = 0; i < hundred.size(); ++i) hundred[i] = uint8_t(i);
    EXPECT_EQ(CompressionScore(hundred), 1);
    // Only the first 1,024 bytes count.
    std::vector<uint8_t> longer = even;
    // Appends 3,976 zero bytes, the kind of data that scores 1019 in the first case.
    longer.resize(5000, 0);
    EXPECT_EQ(CompressionScore(longer), 0);
    EXPECT_EQ(CompressionScore({}), 0);
}

TEST(CompressionScore, LevelTableBySetting) {
    struct Case {
        int setting;
        int score;
        TECLCompressionLevel level;
    };
    // Pairs on both sides of a limit pin it down: setting 3 compresses at score 101 and stores at
    // 100, setting 5 changes between 21 and 20, setting 8 between 11 and 10. Settings of 0 and
    // below store even at 1019, and 9 and above compress even at 0.
    const Case cases[] = {
        {0, 1019, eclNone},     {-1, 1019, eclNone},    {1, 1019, zlibFastest}, {3, 101, zlibFastest},
        {3, 100, eclNone},      {4, 1019, zlibNormal},  {5, 21, zlibNormal},    {5, 20, eclNone},
        {6, 1019, bzipNormal},  {8, 11, bzipNormal},    {8, 10, eclNone},       {9, 0, bzipMax},
        {12, 0, bzipMax},       {1, 0, eclNone},        {8, 0, eclNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseCompressionLevel(c.setting, c.score), c.level) << c.setting << "/" << c.score;
}

TEST(DataTransform, IdentityCopiesAndCarriesType0) {
    DT_Identity identity;
    EXPECT_EQ(identity.TypeId(), 0);
    EXPECT_EQ(identity.Password(), "");
    const auto block = CodecTest::Random(1000);
    EXPECT_EQ(EncodeWith(identity, block), block);
    EXPECT_EQ(DecodeWith(identity, block), block);
}

TEST(DataTransform, EclPayloadIsTheScrambledBufferOfTheChosenLevel) {
    DT_ECL stored(0, "");
    EXPECT_EQ(stored.TypeId(), 1);
    const auto packed = Unscrambled(EncodeWith(stored, CodecTest::BytesOf("abc")));
    // With the checksum of the block's bytes and its mark.
    const std::vector<uint8_t> expected = {0x41, 0x41, 0x43, 0x53, 3, 0, 0, 0, 3, 0, 0, 0, 0xD0, 0x98,
                                           0x65, 0xCA, 0,    1,    0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(packed, expected);

    // Byte 16 of the header holds the level. Setting 9 ignores the score, so three bytes will do,
    // while setting 5 needs a score above 20 and therefore gets 1,024 zeros, which score 1019.
    DT_ECL maximal(9, "");
    EXPECT_EQ(Unscrambled(EncodeWith(maximal, CodecTest::BytesOf("abc")))[16], bzipMax);
    DT_ECL normal(5, "");
    EXPECT_EQ(Unscrambled(EncodeWith(normal, std::vector<uint8_t>(1024, 0)))[16], zlibNormal);
}

TEST(DataTransform, SettingZeroWithPasswordStoresEncrypted) {
    DT_ECL transform(0, "pw");
    const auto block = CodecTest::TextLike(5000);
    const auto packed = Unscrambled(EncodeWith(transform, block));
    EXPECT_EQ(packed[16], eclNone);
    // Byte 18 marks an encrypted payload, which starts after the 24-byte header.
    EXPECT_EQ(packed[18], 1);
    EXPECT_NE(std::vector<uint8_t>(packed.begin() + 24, packed.end()), block);
    EXPECT_EQ(DecodeWith(transform, EncodeWith(transform, block)), block);
}

TEST(DataTransform, RoundTripsAtEverySetting) {
    const auto text = CodecTest::TextLike(200000);
    const auto noise = CodecTest::Random(200000);
    for (int setting = 0; setting <= 9; ++setting)
        for (const std::string pw : {"", "secret"})
            for (const auto* block : {&text, &noise}) {
                DT_ECL writer(setting, pw);
                // The reader keeps setting 5 whatever the writer used, because the level to decode
                // with comes from the packed buffer and not from the reader's setting.
                DT_ECL reader(5, pw);  // the block reader's own transform
                EXPECT_TRUE(DecodeWith(reader, EncodeWith(writer, *block)) == *block) << setting << "/" << pw;
            }
}

TEST(DataTransform, WrongPasswordIsUnableToUnpack) {
    DT_ECL writer(5, "right");
    DT_ECL reader(5, "wrong");
    const auto payload = EncodeWith(writer, CodecTest::TextLike(100000));
    const std::string message = FailureText([&] { DecodeWith(reader, payload); });
    // No system call failed: no system text follows the message.
    EXPECT_EQ(message, std::to_string(kUnableToUnpackCode).append(",Unable to unpack data"));
    // The same object decodes the same payload once the password is right, so a failed decode
    // leaves the transform usable.
    reader.SetPassword("right");
    EXPECT_EQ(DecodeWith(reader, payload), CodecTest::TextLike(100000));
}

TEST(DataTransform, ResultsThatDoNotFitTheDestinationFail) {
    DT_ECL transform(0, "");
    const auto block = CodecTest::Random(1000);
    // At setting 0 the block is stored, so the payload needs 24 header bytes and 1,000 data bytes:
    // 1,024 do not fit into 1,000.
    std::vector<uint8_t> small(1000);
    const std::string expected = std::to_string(kUnableToPackCode).append(",Unable to pack data");
    EXPECT_EQ(FailureText([&] { transform.Encode(small, block); }), expected);
    auto payload = EncodeWith(transform, block);
    small.resize(999);
    // Searching backwards from position 0 can match at the start alone, so this tests that the
    // text begins with the code. The room is 999 bytes for a block of 1,000.
    EXPECT_EQ(FailureText([&] { transform.Decode(small, payload); }).rfind(std::to_string(kUnableToUnpackCode) + ",", 0), 0u);
    DT_Identity identity;
    // The identity copies the payload as it is, and its 1,024 bytes are more than the 999
    // available.
    EXPECT_NE(FailureText([&] { identity.Decode(small, payload); }), "<no failure>");
    // An empty block is refused as well, since the packed format takes no empty input.
    EXPECT_NE(FailureText([&] { transform.Encode(small, {}); }), "<no failure>");
}
