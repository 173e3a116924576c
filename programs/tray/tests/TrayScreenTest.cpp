// The popup on a real X server, as a person sees it: its frame, panel and
// gauge at 42 %. Runs only with CW_TEST_SCREEN (the "screen" label).
#include "JobSideFiles.h"
#include "Platform/NamedLock.h"
#include "TestScreen.h"
#include "TrayTestSupport.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace TrayTest;

using TrayTest::kPanel;
const QColor kGauge(4, 62, 104);

TEST(TrayScreen, ThePopupAt42PercentShowsItsPanelAndGauge) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no X server";
    TrayWorld world;
    TStatusPopup popup(world.Folders(), {});
    Core::Platform::NamedLock engine(kJobLockName);  // the engine of the run shown
    // The lock has to be held before the first poll: a followed job whose lock is free ends as
    // "Failed", and the gauge would not stand at 42.
    ASSERT_TRUE(engine.TryAcquire());
    for (int i = 0; i < 2; ++i) {
        world.JobFile("daily.status", "CurrentTask=Copying Files\r\nProgress=42\r\n");
        popup.PollJobs();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    // While the popup fades in, its colours mix with what lies behind it, so exact pixel colours
    // can be compared only at full alpha.
    ASSERT_TRUE(WaitFor([&] { return popup.Alpha() == 255; }));
    EXPECT_EQ(popup.size(), QSize(311, 81));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Both rectangles count their last pixel as inside, so equal corners mean that the popup
    // touches the edges of the free area with no gap.
    EXPECT_EQ(popup.frameGeometry().bottomRight(), area.bottomRight());

    auto* gauge = popup.findChild<QProgressBar*>("progress");
    ASSERT_NE(gauge, nullptr);
    const QRect bar(gauge->mapTo(&popup, QPoint(0, 0)), gauge->size());
    const int middle = bar.center().y();
    // Multiplying first keeps the whole-number division from giving 0: a bar 200 pixels wide is
    // filled for 200 * 42 / 100 = 84 pixels. The checks stay 3 pixels off this edge on either
    // side, which leaves room for rounding.
    const int filledTo = bar.left() + bar.width() * 42 / 100;
    QImage shot;
    auto looksRight = [&] {
        shot = TestScreen::Shoot(&popup, "tray_popup_42_percent");
        // The popup is 311 by 81 pixels, so (310, 80) is its last one, opposite (0, 0).
        return !shot.isNull() && shot.pixelColor(0, 0) == Qt::black && shot.pixelColor(310, 80) == Qt::black &&
               shot.pixelColor(4, 46) == kPanel && shot.pixelColor(bar.left() + 2, middle) == kGauge &&
               shot.pixelColor(filledTo - 3, middle) == kGauge && shot.pixelColor(filledTo + 3, middle) == kPanel &&
               shot.pixelColor(bar.right() - 2, middle) == kPanel;
    };
    // The X server may draw later than the window reports itself shown, so new shots are taken
    // until one fits. The last shot stays in shot, and the single checks below then tell which
    // pixel was wrong.
    EXPECT_TRUE(WaitFor(looksRight, 30000));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(4, 46), kPanel);
    EXPECT_EQ(shot.pixelColor(bar.left() + 2, middle), kGauge);
    EXPECT_EQ(shot.pixelColor(filledTo - 3, middle), kGauge);
    EXPECT_EQ(shot.pixelColor(filledTo + 3, middle), kPanel);
    // The text of the job and its task is drawn (dark pixels on the panel).
    int dark = 0;
    // The area is 148 by 35 pixels, 5180 in all; more than 20 dark ones are enough, so the test
    // doesn't depend on the font.
    for (int x = 52; x < 200; ++x)
        for (int y = 9; y < 44; ++y) dark += shot.pixelColor(x, y).lightness() < 100 ? 1 : 0;
    EXPECT_GT(dark, 20);
}

// At the run's "Done", whose status carries no percentage, the gauge is
// full to its end.
TEST(TrayScreen, ThePopupAtDoneShowsAFullGauge) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no X server";
    TrayWorld world;
    TStatusPopup popup(world.Folders(), {});
    Core::Platform::NamedLock engine(kJobLockName);
    ASSERT_TRUE(engine.TryAcquire());
    for (int i = 0; i < 2; ++i) {
        // 113 is more than a running copy may show and is held at 99, so a full gauge can come
        // only from the "Done" below.
        world.JobFile("daily.status", "CurrentTask=Copying Files\r\nProgress=113\r\nBytesRead=354418688\r\n");
        popup.PollJobs();
    }
    // With no Progress line here, the full bar has to follow from the task alone.
    world.JobFile("daily.status", "CurrentTask=Done\r\nFilesRead=97\r\nBytesRead=409000000\r\n");
    popup.PollJobs();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    ASSERT_TRUE(WaitFor([&] { return popup.Alpha() == 255; }));
    auto* gauge = popup.findChild<QProgressBar*>("progress");
    ASSERT_NE(gauge, nullptr);
    const QRect bar(gauge->mapTo(&popup, QPoint(0, 0)), gauge->size());
    const int middle = bar.center().y();
    QImage shot;
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = TestScreen::Shoot(&popup, "tray_popup_done");
            // Looking near both ends tells a full gauge from one that is merely filled at its
            // start.
            return !shot.isNull() && shot.pixelColor(bar.left() + 2, middle) == kGauge &&
                   shot.pixelColor(bar.right() - 2, middle) == kGauge;
        },
        30000));
}

}  // namespace
