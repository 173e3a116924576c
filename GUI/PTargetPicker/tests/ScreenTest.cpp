// The save-to page on a real X server, as a person sees it. These cases run
// only with CW_TEST_SCREEN (the "screen" label).
#include "MSaveToPage.h"
#include "SaveToForm.h"
#include "TargetPickerTestSupport.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include <gtest/gtest.h>

using namespace TargetPicker;
using namespace TargetPickerTest;

namespace {

// How many pixels of shot inside area (in window coordinates) are pure red.
int RedPixels(const QImage& shot, const QWidget* window, QRect area) {
    const QPoint origin = window->geometry().topLeft() - window->frameGeometry().topLeft();
    area.translate(origin);
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.valid(x, y) && shot.pixelColor(x, y) == QColor(255, 0, 0)) ++red;
    return red;
}

}  // namespace

TEST(Screen, ARefusedSaveFramesTheLocationInRed) {
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    auto* form = new TSaveTo;
    ShownPage page(form);
    QWidget* window = page.Tabs();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const JobNodeRef job = Job("Offsite", {{"Targets/001/Location", ""}});
    SelectJob(job);
    ASSERT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/File") == "Offsite.cwa"; }));
    const QRect location(form->Location->mapTo(window, QPoint(0, 0)), form->Location->size());
    const QRect frame = location.adjusted(-2, -2, 2, 2);

    QImage shot = TestScreen::Shoot(window, "saveto_before_save");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(RedPixels(shot, window, frame), 0);

    EXPECT_FALSE(JobsPageMaySave());
    CloseMessages();
    // The frame's outline: every pixel of its edge, and none inside the field.
    const int edge = 2 * (frame.width() + frame.height()) - 4;
    bool framed = WaitFor([&] {
        shot = TestScreen::Shoot(window, "saveto_refused_location");
        return RedPixels(shot, window, frame) >= edge;
    });
    EXPECT_TRUE(framed);
    EXPECT_EQ(RedPixels(shot, window, location.adjusted(2, 2, -2, -2)), 0);
    EXPECT_EQ(form->windowTitle().toStdString(), "Save To,Backup Job: Offsite");
    SelectJob(NodeRef());
}
