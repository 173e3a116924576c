// The estimates and rules of the disc file system, on the examples the
// system's behaviour is defined by.
#include "DiscProgress.h"

#include <gtest/gtest.h>

namespace {

using namespace DiscProgress;

TEST(DiscEstimatesTest, StatusPercentages) {
    EXPECT_EQ(QuickPercent(0), 0);
    EXPECT_EQ(QuickPercent(5050), 50);
    EXPECT_EQ(QuickPercent(20000), 100);
    // Multiplying this elapsed time by 100 in 32 bits would wrap, so the largest input must still
    // end at the cap of 100.
    EXPECT_EQ(QuickPercent(0xFFFFFFFFu), 100) << "no overflow";
    EXPECT_EQ(ErasePercent(35000), 50);
    // Percentages truncate: of a 70 s erase, 69300 ms is exactly 99 percent, while one millisecond
    // less is 98.99 and must show 98.
    EXPECT_EQ(ErasePercent(69300), 99);
    EXPECT_EQ(ErasePercent(69299), 98);
    const int64_t mib100 = 104857600;
    // The 100 MiB add 180 s to the fixed 180 s, so 180000 ms is half of 360 s.
    EXPECT_EQ(WritePercent(180000, mib100), 50);
    EXPECT_EQ(WritePercent(0, mib100), 0);
    EXPECT_EQ(WritePercent(359999, mib100), 99);
    EXPECT_EQ(WritePercent(18000, 0), 10) << "an empty archive still takes 180 s";
}

TEST(DiscEstimatesTest, StepListsAndWeights) {
    // The flags select, in order, a leading copy, DVD rather than CD, and quick rather than full
    // erase.
    EXPECT_EQ(BackgroundSteps(true, false, false), (std::vector<int>{kCopy, kCdFullErase, kReopen, kEnd}));
    EXPECT_EQ(BackgroundSteps(false, true, true), (std::vector<int>{kDvdQuickErase, kReopen, kEnd}));
    EXPECT_EQ(BackgroundSteps(true, true, false), (std::vector<int>{kCopy, kDvdFullErase, kReopen, kEnd}));
    EXPECT_EQ(BackgroundSteps(false, false, true), (std::vector<int>{kCdQuickErase, kReopen, kEnd}));
    // Seconds of expected work, indexed by step number.
    const int weights[] = {0, 600, 60, 3600, 30, 720, 30};
    for (int step = 0; step <= 6; ++step) EXPECT_EQ(StepWeight(step), weights[step]) << step;
}

// Leaves 0 in the slots after the given values, which must number at most kMaxSteps because the
// index is not checked.
std::array<int, kMaxSteps> Padded(std::vector<int> values) {
    std::array<int, kMaxSteps> padded{};
    for (size_t i = 0; i < values.size(); ++i) padded[i] = values[i];
    return padded;
}

TEST(DiscEstimatesTest, BackgroundProgress) {
    // allwork sums the step weights; done adds the elapsed seconds to the finished weights but
    // stops at max, where the running step ends. After the CD copy, done is 600, max is 600 + 720
    // = 1320 and the percentage is 600 * 100 / 1350 = 44. A 600 s copy running for 700 s stays at
    // 600. With every step done, all but allwork return to 0, whereas an empty list gives 100.
    const struct {
        const char* name;
        std::vector<int> steps;
        std::vector<int> done;
        uint32_t elapsedMs;
        BackgroundEstimate expected;
    } cases[] = {
        {"CD, full erase, just after the copy", {kCopy, kCdFullErase, kReopen}, {1}, 0, {1350, 600, 1320, 44}},
        {"DVD asked to erase, quick", {kDvdQuickErase, kReopen}, {}, 30000, {90, 30, 60, 33}},
        {"DVD full, 10 s into the copy", {kCopy, kDvdFullErase, kReopen}, {}, 10000, {4230, 10, 600, 0}},
        {"DVD full, 700 s into the copy", {kCopy, kDvdFullErase, kReopen}, {}, 700000, {4230, 600, 600, 14}},
        {"every step done", {kDvdQuickErase, kReopen}, {1, 1}, 5000, {90, 0, 0, 0}},
        {"no steps", {}, {}, 5000, {0, 0, 0, 100}},
    };
    for (const auto& c : cases) {
        const BackgroundEstimate got = EstimateBackground(Padded(c.steps), Padded(c.done), c.elapsedMs);
        EXPECT_EQ(got.allwork, c.expected.allwork) << c.name;
        EXPECT_EQ(got.done, c.expected.done) << c.name;
        EXPECT_EQ(got.max, c.expected.max) << c.name;
        EXPECT_EQ(got.percent, c.expected.percent) << c.name;
    }
}

TEST(DiscEstimatesTest, FreeSpaceRules) {
    // Without an answer the result is the CD capacity, whatever the type or last figure. An answer
    // of -1 falls back to last, or to the CD capacity when last is 0. An erased CD or DVD reports
    // its full capacity; other types keep their own figure.
    const struct {
        const char* name;
        bool answered;
        int64_t figure;
        const char* type;
        bool erased;
        int64_t last;
        int64_t expected;
    } cases[] = {
        {"CD just erased answers 0", true, 0, "CD-RW", true, 0, kCdCapacity},
        {"-1 without an earlier figure", true, -1, "CD-RW", false, 0, kCdCapacity},
        {"-1 after an earlier figure", true, -1, "CD-RW", false, 5000, 5000},
        {"DVD above its capacity", true, 9000000000, "DVD", false, 0, kDvdCapacity},
        {"DVD below it", true, 1000, "DVD", false, 0, 1000},
        {"erased DVD counts as empty", true, 1000, "DVD", true, 0, kDvdCapacity},
        {"neither cd nor dvd: uncapped", true, 9000000000, "BD-RE", true, 0, 9000000000},
        {"no answer", false, 123, "DVD", false, 77, kCdCapacity},
        {"lower-case dvd is capped too", true, 9000000000, "dvd+rw", false, 0, kDvdCapacity},
    };
    for (const auto& c : cases) EXPECT_EQ(FreeSpaceFigure(c.answered, c.figure, c.type, c.erased, c.last), c.expected) << c.name;
}

TEST(DiscEstimatesTest, MediaTypesAndQuickEraseSetting) {
    EXPECT_EQ(NormalisedMediaType("Unknown"), "DVD");
    EXPECT_EQ(NormalisedMediaType("42:Unknown"), "DVD");
    EXPECT_EQ(NormalisedMediaType("DVD+RW"), "DVD");
    // Normalising is case-sensitive and leaves this text alone, so IsDvdType has to accept lower
    // case itself.
    EXPECT_EQ(NormalisedMediaType("dvd+rw"), "dvd+rw");
    EXPECT_EQ(NormalisedMediaType("CD-RW"), "CD-RW");
    EXPECT_TRUE(IsDvdType("dvd+rw"));
    EXPECT_FALSE(IsDvdType("CD-RW"));
    for (const char* yes : {"1", "yes", "on", "set", "true", "enable"}) EXPECT_TRUE(IsQuickEraseSetting(yes)) << yes;
    // Only the exact lower-case words count: other capitals, a trailing space or a longer word
    // mean no.
    for (const char* no : {"", "Yes", "TRUE", "0", "yes ", "enabled"}) EXPECT_FALSE(IsQuickEraseSetting(no)) << no;
}

}  // namespace
