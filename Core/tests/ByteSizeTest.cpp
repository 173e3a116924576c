// Size texts read from settings and shown to people.
#include "IO/ByteSize.h"

#include "MStringInspect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace Core;

using CoreTest::Text;

namespace {


constexpr int64_t kMiB = 1024 * 1024;

}  // namespace

// The unit is a power of 1024 and a comma serves as the decimal point too: "1,5 G" is 1.5 *
// 1073741824 = 1610612736. A fraction of a byte is cut off, an unreadable text gives 0, and a
// number too large stops at the int64_t maximum.
TEST(ByteSize, ReadsSizeTexts) {
    const struct {
        const char* text;
        int64_t bytes;
    } cases[] = {
        {"4096", 4096},          {"4096B", 4096},          {"64k", 65536},     {"64 KB", 65536},
        {"64 kilobytes", 65536}, {"1.5M", 1572864},        {"1,5 G", 1610612736}, {"650M", 650 * kMiB},
        {"1023.9", 1023},        {"-2K", -2048},           {"", 0},            {"KB", 0},
        {"1e3", 0},              {"1TB", 0},               {"2MK", 0},  // cut at the K: "2M" is no number
        {"99999999999999999999G", std::numeric_limits<int64_t>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(s2b(c.text), c.bytes) << "text: " << c.text;
}

// 123456789 / 1024 is 120563.3, hence 120 564. The int64_t maximum must round up as well, so
// adding 1023 before dividing would overflow.
TEST(ByteSize, WritesKilobytesRoundedUp) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 KB"},
        {1, "1 KB"},
        {1023, "1 KB"},
        {1024, "1 KB"},
        {1025, "2 KB"},
        {1048576, "1 024 KB"},
        {123456789, "120 564 KB"},
        {-1, ""},
        {std::numeric_limits<int64_t>::max(), "9 007 199 254 740 992 KB"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(b2s(c.bytes)), c.text) << "bytes: " << c.bytes;
}

// Each step up divides by 1024 and rounds up again: 10 MB and one byte is 10241 KB, still above
// 10000, and 10241 / 1024 rounds up to 11 MB. A negative size keeps its sign here, while b2s gives
// an empty text.
TEST(ByteSize, WritesTheLargestUnitThatKeepsTheNumberAtMost10000) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1 023 B"},
        {10000, "10 000 B"},
        {10001, "10 KB"},
        {1048576, "1 024 KB"},
        {10 * kMiB, "10 MB"},
        {10 * kMiB + 1, "11 MB"},  // the excess counts at each step
        {123456789, "118 MB"},
        {1073741824, "1 024 MB"},
        {1000000000000, "932 GB"},
        {-1234, "-1 234 B"},
        {std::numeric_limits<int64_t>::max(), "8 192 PB"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(b2ts(c.bytes)), c.text) << "bytes: " << c.bytes;
}
