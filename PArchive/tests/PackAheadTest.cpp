// Buffers packed ahead of a few of their bytes: once the holes are filled,
// the finished buffer reads back as the filled input, its payload is a
// zlib-format stream that zlib itself inflates, and a level that packs only
// whole buffers, or a level that changed meanwhile, packs the whole input.
#include "codec/PackAhead.h"

#include "TestData.h"
#include "codec/FormatConstants.h"

#include "MemoryFile.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using ArchiveTest::Bytes;

namespace {

constexpr size_t kOut = ArchiveFormat::kBlockBufferSize;

struct HoleCase {
    const char* name;
    size_t size;
    std::vector<PackHole> holes;
};

// Text with an incompressible stretch and a repeat, so that runs both
// compress and reach back; the holes are 8 bytes like a position.
Bytes Input(size_t size) {
    Bytes in = CodecTest::TextLike(size, 21);
    if (size > 200000) {
        const Bytes noise = CodecTest::Random(50000, 22);
        std::copy(noise.begin(), noise.end(), in.begin() + 100000);
        std::copy(in.begin(), in.begin() + 30000, in.end() - 30000);
    }
    return in;
}

std::vector<PackHole> Dense(uint32_t from, uint32_t step, int count) {
    std::vector<PackHole> holes;
    for (int i = 0; i < count; ++i) holes.push_back({from + uint32_t(i) * step, 8});
    return holes;
}

// Runs of 1, 2, 3 ... bytes between 8-byte holes, so that the runs' last
// blocks end at every bit of a byte.
std::vector<PackHole> Growing(int count) {
    std::vector<PackHole> holes;
    uint32_t at = 0;
    for (int i = 1; i <= count; ++i) {
        at += uint32_t(i);
        holes.push_back({at, 8});
        at += 8;
    }
    return holes;
}

const HoleCase kCases[] = {
    {"NoHole", 300000, {}},
    {"OneInTheMiddle", 300000, {{150000, 8}}},
    {"AtTheVeryStart", 300000, {{0, 8}, {40, 8}}},
    {"AtTheVeryEnd", 300000, {{100, 8}, {299992, 8}}},
    {"DenseAsInAFolderOfCopies", 400000, Dense(1000, 40, 2000)},
    {"RunsOfEveryLength", 300000, Growing(300)},
    {"ABlocksWorth", 4063232, Dense(8, 65560, 61)},
    {"OneByteInput", 1, {}},
    {"TheWholeInputAHole", 8, {{0, 8}}},
};

// The input with every hole's bytes set to what comes later.
Bytes Filled(Bytes in, const std::vector<PackHole>& holes, uint8_t seed) {
    for (const PackHole& hole : holes)
        for (uint32_t i = 0; i < hole.length; ++i) in[hole.offset + i] = uint8_t(seed + i * 37 + hole.offset);
    return in;
}

}  // namespace

class PackAheadRoundTrip : public ::testing::TestWithParam<HoleCase> {};

TEST_P(PackAheadRoundTrip, TheFinishedBufferReadsBackAsTheFilledInput) {
    const HoleCase& c = GetParam();
    for (const TECLCompressionLevel level : {zlibFastest, zlibNormal, zlibMax})
        for (const std::string password : {"", "ahead"}) {
            const std::string what = std::to_string(int(level)) + "/" + password;
            Bytes in = Input(c.size);
            Bytes out(kOut);
            AheadPack ahead;
            ASSERT_TRUE(ahead.Pack(in, c.holes, level, out)) << what;
            in = Filled(in, c.holes, 0xA5);
            const size_t length = ahead.Finish(in, out, password, level, false);
            ASSERT_GT(length, ArchiveFormat::kBufferHeaderSize) << what;
            EXPECT_EQ(out[16], level) << what;
            out.resize(length);

            if (password.empty()) {
                Bytes inflated(in.size() + 1);
                uLongf inflatedLength = uLongf(inflated.size());
                ASSERT_EQ(uncompress(inflated.data(), &inflatedLength, out.data() + 24, uLong(out.size() - 24)), Z_OK)
                    << what;
                inflated.resize(inflatedLength);
                EXPECT_TRUE(inflated == in) << what;
            }
            Bytes back(in.size());
            EXPECT_EQ(ECLDecompressAndDecryptInto(out, back, password), std::optional<size_t>(in.size())) << what;
            EXPECT_TRUE(back == in) << what;
        }
}

INSTANTIATE_TEST_SUITE_P(Holes, PackAheadRoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A level that packs whole buffers only packs nothing ahead; a finish at
// another level than the runs', or without runs, packs the whole input; a
// hole outside the input or out of order packs nothing ahead.
TEST(PackAhead, PacksTheWholeInputWhereRunsCannotServe) {
    const Bytes in = Input(300000);
    const std::vector<PackHole> holes = {{1000, 8}, {2000, 8}};
    const auto readsBack = [&](Bytes packed, size_t length) {
        Bytes back(in.size());
        return length > 0 && ECLDecompressAndDecryptInto(std::span(packed).first(length), back, "") ==
                                 std::optional<size_t>(in.size()) && back == in;
    };
    for (const TECLCompressionLevel level : {eclNone, bzipNormal, ppmFastest}) {
        Bytes out(kOut);
        AheadPack ahead;
        EXPECT_FALSE(ahead.Pack(in, holes, level, out)) << int(level);
        const size_t length = ahead.Finish(in, out, "", level, false);
        EXPECT_EQ(out[16], level) << int(level);
        EXPECT_TRUE(readsBack(out, length)) << int(level);
    }
    Bytes out(kOut);
    AheadPack ahead;
    ASSERT_TRUE(ahead.Pack(in, holes, zlibNormal, out));
    const size_t other = ahead.Finish(in, out, "", zlibFastest, false);
    EXPECT_EQ(out[16], zlibFastest);
    EXPECT_TRUE(readsBack(out, other));
    ASSERT_TRUE(ahead.Pack(in, holes, zlibNormal, out));
    ahead.Drop();
    EXPECT_TRUE(readsBack(out, ahead.Finish(in, out, "", zlibNormal, false)));

    for (const std::vector<PackHole>& bad : {std::vector<PackHole>{{2000, 8}, {1000, 8}},
                                             std::vector<PackHole>{{299996, 8}}, std::vector<PackHole>{{5, 0}}}) {
        AheadPack refused;
        EXPECT_FALSE(refused.Pack(in, bad, zlibNormal, out));
    }
    // An output too short for the runs packs nothing ahead, and the finish
    // fails as the whole packing does.
    Bytes tiny(100);
    AheadPack small;
    EXPECT_FALSE(small.Pack(in, holes, zlibNormal, tiny));
    EXPECT_EQ(small.Finish(in, tiny, "", zlibNormal, false), 0u);
}
