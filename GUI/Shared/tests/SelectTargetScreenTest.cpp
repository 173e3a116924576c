// The folder browser on a real X server, as a person sees it: a location
// opened two levels down to the chosen folder. Runs only with CW_TEST_SCREEN
// (the "screen" label).
#include "SelectTarget.h"
#include "SelectTargetSupport.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace SelectTargetTest;

class SelectTargetScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
        RegisterIcons();
    }
};

int CountNear(const QImage& shot, QRect area, QColor colour) {
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            found += std::abs(pixel.red() - colour.red()) <= 6 && std::abs(pixel.green() - colour.green()) <= 6 &&
                     std::abs(pixel.blue() - colour.blue()) <= 6;
        }
    return found;
}

int CountDark(const QImage& shot, QRect area) {
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) found += shot.pixelColor(x, y).lightness() < 110;
    return found;
}

TEST_F(SelectTargetScreen, ALocationOpenedTwoLevelsShowsTheChosenFolderSelected) {
    CoreTest::TempFolder folder;
    for (const char* path : {"/Projects/Reports", "/Projects/Photos", "/Music"})
        std::filesystem::create_directories(folder.Path() + path);
    const std::string chosen = folder.Path() + "/Projects/Reports";
    QImage shot;
    QRect currentRow, rowAbove, buttons, help;
    WhenReady([&](TSelectTarget& dialog) {
        QTest::qWait(400);  // let the server draw it
        shot = TestScreen::Shoot(&dialog, "select_target_two_levels");
        QTreeWidgetItem* current = dialog.tview->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->text(0), QString("Reports"));
        EXPECT_EQ(current->parent()->text(0), QString("Projects"));
        EXPECT_TRUE(current->parent()->isExpanded());
        currentRow = dialog.tview->visualItemRect(current).translated(TestScreen::ShotArea(dialog.tview->viewport()).topLeft());
        rowAbove = dialog.tview->visualItemRect(dialog.tview->itemAbove(current))
                       .translated(TestScreen::ShotArea(dialog.tview->viewport()).topLeft());
        buttons = TestScreen::ShotArea(dialog.Panel1);
        help = TestScreen::ShotArea(dialog.help_text);
        dialog.ok->click();
    });
    EXPECT_EQ(UiCommon::BrowseForTarget("Select Target Location", chosen.c_str(), 100, 80, 0, "targets.xml").view(),
              chosen);
    ASSERT_FALSE(shot.isNull());
    // The form's own colour around the tree, the highlight on the chosen row
    // (not on the row above it), text on the buttons and in the help line.
    EXPECT_GT(CountNear(shot, QRect(0, 0, shot.width(), 60), QColor(243, 242, 233)), 2000);
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const int onRow = CountNear(shot, currentRow, highlight);
    EXPECT_GT(onRow, currentRow.width() * currentRow.height() / 4);
    EXPECT_LT(CountNear(shot, rowAbove, highlight), onRow / 4);
    EXPECT_GT(CountDark(shot, currentRow), 0);
    EXPECT_GT(CountDark(shot, buttons), 30);
    EXPECT_GT(CountDark(shot, help), 30);
}

}  // namespace
