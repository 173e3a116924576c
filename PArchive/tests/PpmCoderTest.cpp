/*
 * Round-trips slices through the PPM encoder and decoder and checks how both refuse bad input. A
 * coded slice starts with a four-byte descriptor holding order and memory size, from which the
 * decoder sets itself up, so the tests pass those parameters to the encoder alone. The remaining
 * tests cover model restarts, output limits and damaged bytes.
 */
#include "codec/PpmCoder.h"

#include "TestData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> EncodeSlice(const std::vector<uint8_t>& in, int order, int memoryMiB) {
    // A twentieth more than the input plus 50 bytes leaves room for data that does not compress:
    // 400000 bytes get 420050.
    std::vector<uint8_t> out(in.size() + in.size() / 20 + 50);
    const size_t n = PpmEncodeSlice(in, out, order, memoryMiB);
    EXPECT_GT(n, 4u);
    out.resize(n);
    return out;
}

// The room is an upper limit; the result is cut to the length the decoder reports, and a refusal
// is passed on as nullopt.
std::optional<std::vector<uint8_t>> DecodeSlice(const std::vector<uint8_t>& coded, size_t room) {
    std::vector<uint8_t> out(room);
    const auto n = PpmDecodeSlice(coded, out);
    if (!n) return std::nullopt;
    out.resize(*n);
    return out;
}

void ExpectRoundTrip(const std::vector<uint8_t>& in, int order, int memoryMiB) {
    const auto coded = EncodeSlice(in, order, memoryMiB);
    const uint32_t descriptor = uint32_t(coded[0]) | uint32_t(coded[1]) << 8 | uint32_t(coded[2]) << 16 |
                                uint32_t(coded[3]) << 24;
    // Order less one sits in the low four bits, memory less one in the next eight, under the fixed
    // 0x6000. Order 5 with 25 MiB gives 4 | 0x180 | 0x6000 = 0x6184.
    EXPECT_EQ(descriptor, uint32_t(order - 1) | uint32_t(memoryMiB - 1) << 4 | 0x6000u);
    const auto back = DecodeSlice(coded, in.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == in) << "order " << order << ", " << memoryMiB << " MiB";
}

}  // namespace

TEST(PpmCoder, OneByteSliceRoundTrips) {
    for (const int order : {2, 5, 13, 16}) ExpectRoundTrip({'x'}, order, 10);
}

TEST(PpmCoder, MixedDataRoundTripsAtTheLevelParameters) {
    std::vector<uint8_t> in = CodecTest::TextLike(300000);
    const auto noise = CodecTest::Random(100000);
    // Noise between two stretches of text makes the model leave its learned statistics and come
    // back to them.
    in.insert(in.begin() + 150000, noise.begin(), noise.end());
    ExpectRoundTrip(in, 2, 10);
    ExpectRoundTrip(in, 5, 25);
    ExpectRoundTrip(in, 13, 100);
}

TEST(PpmCoder, LongRunOfIdenticalBytesAtOrder13) {
    const std::vector<uint8_t> in(1572864, 0x5A);
    const auto coded = EncodeSlice(in, 13, 100);
    EXPECT_LT(coded.size(), 2000u);
    const auto back = DecodeSlice(coded, in.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == in);
}

// Random data at order 13 in 1 MiB of model memory fills it many times over:
// encoder and decoder must restart the model at the same symbol.
TEST(PpmCoder, ModelRestartsStayInStep) {
    ExpectRoundTrip(CodecTest::Random(400000, 9), 13, 1);
}

TEST(PpmCoder, OtherVariantsAndBadParametersAreRefused) {
    std::vector<uint8_t> out(100);
    // The descriptor 0x5000 differs from the accepted form in its top bits; the next slice is
    // shorter than a descriptor.
    EXPECT_FALSE(PpmDecodeSlice(std::vector<uint8_t>{0x00, 0x50, 0x00, 0x00, 1, 2, 3, 4}, out).has_value());
    EXPECT_FALSE(PpmDecodeSlice(std::vector<uint8_t>{0x01, 0x60, 0x00}, out).has_value());
    const std::vector<uint8_t> in = {'a', 'b'};
    EXPECT_EQ(PpmEncodeSlice(in, out, 1, 10), 0u);
    // 0x6090 is well formed for 10 MiB, but its low four bits are 0, which means order 1.
    EXPECT_FALSE(PpmDecodeSlice(std::vector<uint8_t>{0x90, 0x60, 0x00, 0x00, 1, 2, 3, 4}, out).has_value()) << "order 1";
    EXPECT_EQ(PpmEncodeSlice(in, out, 17, 10), 0u);
    // 257 MiB less one is 256, which no longer fits the descriptor's eight memory bits.
    EXPECT_EQ(PpmEncodeSlice(in, out, 2, 257), 0u);
}

TEST(PpmCoder, OutputSpaceBoundsBothDirections) {
    const auto in = CodecTest::Random(5000);
    std::vector<uint8_t> small(100);
    EXPECT_EQ(PpmEncodeSlice(in, small, 5, 10), 0u) << "coded output past its space fails";
    const auto coded = EncodeSlice(in, 5, 10);
    // One byte too little room is a refusal, not a shortened result.
    EXPECT_FALSE(DecodeSlice(coded, in.size() - 1).has_value());
    EXPECT_TRUE(DecodeSlice(coded, in.size()).has_value());
}

TEST(PpmCoder, DamagedSlicesEndWithoutOverrun) {
    const auto in = CodecTest::TextLike(20000);
    auto coded = EncodeSlice(in, 5, 10);
    // Starting at 4 spares the descriptor, so the damage falls on the coded data. Such a slice may
    // still decode to wrong bytes; only the length is held to its bound.
    for (size_t at = 4; at < coded.size(); at += coded.size() / 7) {
        auto damaged = coded;
        damaged[at] ^= 0x55;
        const auto back = DecodeSlice(damaged, in.size());
        if (back) {
            EXPECT_LE(back->size(), in.size());
        }
    }
    coded.resize(coded.size() / 2);
    const auto back = DecodeSlice(coded, in.size());
    EXPECT_TRUE(!back || *back != in);
}
