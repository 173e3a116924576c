// The save-to page docked in the main window on a real X server, as a person
// sees it. These cases run only with CW_TEST_SCREEN (the "screen" label).
#include "DockedSaveTo.h"
#include "TempFolder.h"
#include "TestScreen.h"
#include "kit/CollapsiblePanel.h"
#include "kit/RunOnMainThread.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace DockedSaveTo;

namespace {

// How many pixels of shot inside area are pure red.
int RedPixels(const QImage& shot, QRect area) {
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.valid(x, y) && shot.pixelColor(x, y) == QColor(255, 0, 0)) ++red;
    return red;
}

class Screen : public DockedSaveToPage {
protected:
    void SetUp() override {
        if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
        DockedSaveToPage::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame().Window()));
    }
};

// Answers the target browser once it shows, its tree opened at the folder
// named folder: OK. Polls, since the browser waits modally inside the click
// that opened it.
void AnswerTheBrowserAt(const QString& folder) {
    QTimer::singleShot(20, [folder] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* tree = modal != nullptr && modal->objectName() == "SelectTarget" ? modal->findChild<QTreeWidget*>("tview")
                                                                                : nullptr;
        if (tree == nullptr || tree->currentItem() == nullptr || tree->currentItem()->text(0) != folder)
            return AnswerTheBrowserAt(folder);
        TestScreen::Shoot(modal, "saveto_browse_targets");
        modal->findChild<QPushButton*>("ok")->click();
    });
}

}  // namespace

TEST_F(Screen, ARefusedSaveFramesTheLocationInRed) {
    QWidget* window = Frame().Window();
    const QRect location = TestScreen::ShotArea(window, Named("Location"));
    const QRect frame = location.adjusted(-2, -2, 2, 2);
    QImage shot = TestScreen::Shoot(window, "saveto_before_save");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(RedPixels(shot, frame), 0);

    EXPECT_FALSE(JobsPageMaySave());
    TestScreen::CloseMessages();
    // The frame's outline: every pixel of its edge, and none inside the field.
    const int edge = 2 * (frame.width() + frame.height()) - 4;
    const bool framed = WaitFor([&] {
        shot = TestScreen::Shoot(window, "saveto_refused_location");
        return RedPixels(shot, frame) >= edge;
    });
    EXPECT_TRUE(framed);
    EXPECT_EQ(RedPixels(shot, location.adjusted(2, 2, -2, -2)), 0);
}

TEST_F(Screen, BrowsingToAFolderOnADiscGivesTheDrive) {
    CoreTest::TempFolder disc;
    std::filesystem::create_directories(disc.Path() + "/backups");
    const std::string table = disc.Path() + "/mountinfo";
    std::ofstream(table) << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                         << "40 22 11:0 / " << disc.Path() << " ro,relatime shared:9 - iso9660 /dev/sr0 ro\n";
    ::setenv("CAIRNSTOW_MOUNT_TABLE", table.c_str(), 1);
    Type(Named<QLineEdit>("Location"), (disc.Path() + "/backups/").c_str());
    AnswerTheBrowserAt("backups");
    Named<QPushButton>("browse_location")->click();
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Location") == "cdw://sr0:"; }));
    EXPECT_TRUE(JobsPageMaySave());
    ::unsetenv("CAIRNSTOW_MOUNT_TABLE");
}

// The Advanced panel opens and folds again by its caption bar, which stays on
// top of its rows while it is open.
TEST_F(Screen, TheAdvancedPanelOpensAndFoldsAgainByItsCaptionBar) {
    QWidget* window = Frame().Window();
    auto* advanced = Named<Kit::CollapsiblePanel>("Advanced");
    auto* caption = advanced->findChild<QWidget*>("qt_caption");
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(advanced->IsCollapsed());
    const auto barShowsItsCaption = [&](const char* name) {
        const QImage shot = TestScreen::Shoot(window, name);
        const QRect bar = TestScreen::ShotArea(window, advanced);
        // The caption's dark letters within the bar's height.
        int dark = 0;
        for (int y = bar.top(); y < bar.top() + Kit::CollapsiblePanel::kCaptionHeight; ++y)
            for (int x = bar.left(); x < bar.left() + 120 && x <= bar.right(); ++x)
                if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 100) ++dark;
        return dark > 20;
    };
    const QPoint onTheBar(40, Kit::CollapsiblePanel::kCaptionHeight / 2);

    QTest::mouseClick(advanced, Qt::LeftButton, {}, onTheBar);
    ASSERT_TRUE(WaitFor([&] { return !advanced->IsCollapsed() && Named("PFormat")->isVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return barShowsItsCaption("saveto_advanced_open"); }));
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->geometry(), QRect(0, 0, advanced->width(), Kit::CollapsiblePanel::kCaptionHeight));
    EXPECT_GE(Named("PFormat")->mapTo(advanced, QPoint(0, 0)).y(), Kit::CollapsiblePanel::kCaptionHeight);

    QTest::mouseClick(advanced, Qt::LeftButton, {}, onTheBar);
    EXPECT_TRUE(WaitFor([&] { return advanced->IsCollapsed() && !Named("PFormat")->isVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return barShowsItsCaption("saveto_advanced_folded"); }));
}
