// The page container on a real X server, as a person sees it. These cases
// run only with CW_TEST_SCREEN (the "screen" label).
#include "PageContainerForm.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    }
};

// Whether colour is within a few steps of expected in each channel.
bool Near(QColor colour, QColor expected) {
    return std::abs(colour.red() - expected.red()) <= 8 && std::abs(colour.green() - expected.green()) <= 8 &&
           std::abs(colour.blue() - expected.blue()) <= 8;
}

// Where widget lies in the screenshot of its window.
QRect InShot(const QWidget* widget) {
    const QWidget* window = widget->window();
    const QPoint origin = widget->mapTo(window, QPoint(0, 0)) + window->geometry().topLeft() -
                          window->frameGeometry().topLeft();
    return QRect(origin, widget->size());
}

// Whether text is drawn inside area: pixels well darker than the light grey
// of the status bar (the action's name is grey, the hint black).
bool HoldsInk(const QImage& shot, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(shot.pixel(x, y)).lightness() < 170) return true;
    return false;
}

TEST_F(Screen, TheStatusBarShowsTheActionItsGaugeAndEscapeCancelsIt) {
    TPageContainer container;
    container.QWidget::resize(640, 360);  // the member resize is the link timer
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    Core::MReference<MProgressHandler> handler = MProgressHandler::Install();
    Core::MReference<Core::IProgressAction> action = handler->StartAction("Building Index");
    action->SetProgress(40);
    EXPECT_FALSE(action->IsCancelled());  // asking makes it cancellable
    ASSERT_TRUE(QTest::qWaitFor([&] { return container.PProgress->isVisible() && container.PCancel->isVisible(); }));
    QTest::qWait(300);  // let the server draw it
    const QImage shot = TestScreen::Shoot(&container, "page_container_building_index");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(640, 360));

    EXPECT_EQ(container.a_title->text(), QString("Building Index"));
    EXPECT_TRUE(HoldsInk(shot, InShot(container.a_title)));
    EXPECT_EQ(container.a_cancel->text(), QString("To Cancel Press ESC"));
    EXPECT_TRUE(HoldsInk(shot, InShot(container.a_cancel)));

    // Along the gauge's middle row: sky blue for the done part, white after it.
    const QRect gauge = InShot(container.progress).adjusted(1, 1, -1, -1);
    const int row = gauge.center().y();
    int filled = 0;
    int blank = 0;
    for (int x = gauge.left(); x <= gauge.right(); ++x) {
        const QColor pixel(shot.pixel(x, row));
        filled += Near(pixel, QColor(0xA6, 0xCA, 0xF0));
        blank += Near(pixel, Qt::white);
    }
    EXPECT_NEAR(100.0 * filled / gauge.width(), 40.0, 3.0);
    EXPECT_NEAR(100.0 * blank / gauge.width(), 60.0, 3.0);

    container.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&container));
    QTest::keyClick(&container, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return action->IsCancelled(); }));
    handler->EndAction(action);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !container.PProgress->isVisible() && !container.PCancel->isVisible(); }));
}

}  // namespace
