// The window-position file, the help map's keys and the grey tab images.
#include "ContextHelp.h"
#include "FramePictures.h"
#include "WindowPosition.h"

#include <gtest/gtest.h>

namespace {

// Covers three separate helpers of the frame: the window position as text and its fit to the
// screen, the lookup of a help id by a series of keys, and the grey copy of an image. Each is
// called directly on literal values, without opening a window. This rectangle is the fallback for
// reading positions; its numbers differ from those in the texts, so a kept value can be told from
// one that was read.
const QRect kCurrent(100, 110, 800, 600);

struct PositionCase {
    const char* name;
    const char* text;
    QRect expected;
};

class WindowPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(WindowPositionTest, TakesEachWholeNumberAndKeepsTheRest) {
    EXPECT_EQ(Frame::ReadWindowPosition(GetParam().text, kCurrent), GetParam().expected);
}

// Each number stands or falls alone: a bad Left keeps 100 while Top still becomes 20. "10px" is
// refused whole rather than read as 10, a negative Left is valid, and the last line needs no line
// break.
INSTANTIATE_TEST_SUITE_P(
    Files, WindowPositionTest,
    ::testing::Values(PositionCase{"All", "Left=10\r\nTop=20\r\nWidth=730\r\nHeight=552\r\n", QRect(10, 20, 730, 552)},
                      PositionCase{"BadLeft", "Left=abc\nTop=20\nWidth=730\nHeight=552\n", QRect(100, 20, 730, 552)},
                      PositionCase{"Negative", "Left=-1920\nTop=0\nWidth=730\nHeight=552", QRect(-1920, 0, 730, 552)},
                      PositionCase{"TrailingText", "Left=10px\nTop=20\n", QRect(100, 20, 800, 600)},
                      PositionCase{"Empty", "", kCurrent}),
    [](const ::testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

TEST(WindowPositionTest, WritesTheFourLines) {
    EXPECT_EQ(Frame::WindowPositionText(QRect(-5, 7, 730, 552)), "Left=-5\r\nTop=7\r\nWidth=730\r\nHeight=552\r\n");
}

TEST(WindowPositionTest, BoundsOffTheScreenAreBroughtOntoIt) {
    const QRect screen(0, 0, 1024, 768);
    EXPECT_EQ(Frame::ClampToScreen(QRect(10, 20, 800, 600), screen), QRect(10, 20, 800, 600));
    // The size fits, so only the position moves: left becomes 1024 - 800 = 224 and top rises to 0.
    EXPECT_EQ(Frame::ClampToScreen(QRect(5000, -900, 800, 600), screen), QRect(224, 0, 800, 600));
    // The width is cut to 1024 first, which leaves 0 as the only left; top becomes 768 - 600 =
    // 168.
    EXPECT_EQ(Frame::ClampToScreen(QRect(-50, 700, 3000, 600), screen), QRect(0, 168, 1024, 600));
}

TEST(HelpMapTest, TriesControlThenPageAndControlThenPageThenItsPart) {
    // Slashes turn into underscores, and each key ends in the space that stands before "=" in the
    // map.
    EXPECT_EQ(Frame::HelpKeys("backup/files", "C1/C2"),
              (std::vector<std::string>{"C1_C2 ", "backup_files_C1_C2 ", "backup_files ", "backup "}));
    // Without a page the keys shrink but keep their number and order, down to a single space.
    EXPECT_EQ(Frame::HelpKeys("", "tree"), (std::vector<std::string>{"tree ", "_tree ", " ", " "}));
}

TEST(HelpMapTest, FindsTheFirstKeyWithAnId) {
    const char* map = "backup =1000\r\nBACKUP_FILES =1002\r\nbackup_files_tree =  1010  \r\ntree =0\r\n";
    // "tree" is tried first, but its id 0 counts as none, so the search goes on to
    // "backup_files_tree".
    EXPECT_EQ(Frame::HelpContextId(map, "backup/files", "tree"), 1010);  // trimmed for the first two keys
    EXPECT_EQ(Frame::HelpContextId(map, "backup/files", "other"), 1002);  // names ignore case
    // No key names the list or the jobs page, so the page's first part, "backup", decides.
    EXPECT_EQ(Frame::HelpContextId(map, "backup/jobs", "list"), 1000);
    EXPECT_EQ(Frame::HelpContextId("backup =1000  \n", "backup/jobs", ""), 0);  // untrimmed for the last two
    EXPECT_EQ(Frame::HelpContextId("", "restore/files", "x"), 0);
    // An id that is not a number gives 0, the same as no entry.
    EXPECT_EQ(Frame::HelpContextId("restore =two\n", "restore/files", "x"), 0);
}

TEST(GreyCopyTest, KeepsTheMaskAndGreysEveryOtherPixel) {
    // This format has no alpha; pure lime marks the transparent pixels and has to survive
    // unchanged.
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixelColor(0, 0, QColor(0, 255, 0));
    image.setPixelColor(1, 0, QColor(0, 0, 0));
    image.setPixelColor(2, 0, QColor(255, 255, 255));
    const QImage grey = Frame::GreyCopy(image);
    EXPECT_EQ(grey.format(), QImage::Format_RGB888);
    EXPECT_EQ(grey.pixelColor(0, 0), QColor(0, 255, 0));
    EXPECT_EQ(grey.pixelColor(1, 0), QColor(136, 136, 136));  // (0 + 952) / 7
    EXPECT_EQ(grey.pixelColor(2, 0), QColor(245, 245, 245));  // (765 + 952) / 7

    // A picture with soft edges keeps them.
    QImage soft(2, 1, QImage::Format_ARGB32);
    soft.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    soft.setPixelColor(1, 0, QColor(255, 255, 255, 128));
    const QImage softGrey = Frame::GreyCopy(soft);
    // Only alpha is compared, as the colour of a fully transparent pixel does not show.
    EXPECT_EQ(softGrey.pixelColor(0, 0).alpha(), 0);
    // White turns to 245 as above, while its alpha of 128 stays.
    EXPECT_EQ(softGrey.pixelColor(1, 0), QColor(245, 245, 245, 128));
}

}  // namespace
