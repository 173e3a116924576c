// A side bar on a real X server, as a person sees it: the page's tasks, the
// current job's summary and the page's help. Runs only with CW_TEST_SCREEN
// (the "screen" label).
#include "JobNode.h"
#include "ScopedRegistryValue.h"
#include "SideBarSupport.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using CoreTest::ScopedRegistryValue;

// Shows a side bar, takes pictures of it and judges them by counting pixels inside the areas of
// single widgets. Drawing lags behind the calls that cause it, so the tests shoot again and again
// until enough pixels appear or 30 seconds have passed, and then check the last picture. Three
// counters do the judging: pixels near a colour, dark pixels, and pixels far from a colour.
// Registry values are set before the bar is built, since the bar takes its panel list from them.
class SideBarScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no widget is made without a
        // display.
        if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    }
};

int CountNear(const QImage& shot, QRect area, QColor colour) {
    int found = 0;
    // Clipping keeps pixelColor inside the picture. An area wholly outside, or a null picture,
    // leaves an empty rectangle, and the count is 0.
    area = area.intersected(shot.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // Each channel may be off by 6 on its own: for the frame colour (49, 107, 174) a red
            // of 43 to 55 passes.
            found += std::abs(pixel.red() - colour.red()) <= 6 && std::abs(pixel.green() - colour.green()) <= 6 &&
                     std::abs(pixel.blue() - colour.blue()) <= 6;
        }
    return found;
}

// Dark means a lightness below 110 of 255, halfway between the strongest and weakest channel. The
// frame blue (49, 107, 174) has about 111 and is not counted; the darker (0, 46, 99) has about 49
// and is.
int CountDark(const QImage& shot, QRect area) {
    int found = 0;
    area = area.intersected(shot.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) found += shot.pixelColor(x, y).lightness() < 110;
    return found;
}

TEST_F(SideBarScreen, TasksSummaryAndHelpOfThePage) {
    const JobNodeRef job(new JobNode("Documents", NodeRef()));
    job->AddNode(Core::MPathString("Settings/Backup/BackupType"), "Full");
    // The size is in bytes: 1048576 / 1024 = 1024, which the summary shows as "(1 024 KB)" with a
    // space between the thousands.
    job->AddNode(Core::MPathString("Size"), "(1048576)");
    job->AddNode(Core::MPathString("Targets/001/Location"), "/media/backup");
    ScopedRegistryValue list("backup/jobs/sidebars", "tasks,summary,help");
    ScopedRegistryValue current("backup/current_job", Core::MReference<Core::IObject>(job));
    auto* page = new SideBarTest::FakePage({"new", "open", "save"});
    ScopedRegistryValue object("backup/jobs",
                               Core::MReference<Core::IObject>(Core::MReference<ICommandable>(page)));
    TSideBar bar(nullptr, "backup/jobs");
    bar.resize(182, 560);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    SideBarTest::Deliver();
    const std::vector<QLabel*> rows = SideBarTest::TaskLabels(bar);
    ASSERT_EQ(rows.size(), 3u);
    // The server draws in its own time: shot again until every part shows.
    QImage shot;
    // Keeps its picture in shot, so the checks below judge the very one that passed, or the last
    // one after a timeout.
    const auto drawn = [&] {
        shot = TestScreen::Shoot(&bar, "side_bar_tasks_summary_help");
        if (shot.isNull()) return false;
        for (const QLabel* row : rows)
            if (CountDark(shot, TestScreen::ShotArea(row)) <= 20) return false;
        return CountDark(shot, TestScreen::ShotArea(bar.t_summary)) > 100 && CountDark(shot, TestScreen::ShotArea(bar.t_help)) > 100;
    };
    EXPECT_TRUE(QTest::qWaitFor(drawn, 30000)) << "parts still blank";
    // The wait before this only notes a failure, so after a timeout the later checks can still
    // tell which part stayed blank. Without a picture they would mean nothing, so the test ends
    // here.
    ASSERT_FALSE(shot.isNull());

    EXPECT_TRUE(bar.Search->isHidden());
    EXPECT_TRUE(bar.Details->isHidden());
    EXPECT_GT(CountNear(shot, shot.rect(), QColor(245, 249, 251)), 5000);  // the group's background
    // Each panel's frame in its colour: the left edge of Tasks and Summary,
    // of Help in its darker one.
    for (const Kit::CollapsiblePanel* panel : {bar.Tasks, bar.Summary}) {
        const QRect panelArea = TestScreen::ShotArea(panel);
        // Looks at a column one pixel wide. More than half of it must have the frame's colour, so
        // corners and small gaps do no harm: a panel 100 pixels high needs 51.
        EXPECT_GT(CountNear(shot, QRect(panelArea.left(), panelArea.top(), 1, panelArea.height()), QColor(49, 107, 174)),
                  panelArea.height() / 2)
            << panel->objectName().toStdString();
    }
    const QRect helpArea = TestScreen::ShotArea(bar.Help);
    EXPECT_GT(CountNear(shot, QRect(helpArea.left(), helpArea.top(), 1, helpArea.height()), QColor(0, 46, 99)),
              helpArea.height() / 2);
    for (const QLabel* row : rows) EXPECT_GT(CountDark(shot, TestScreen::ShotArea(row)), 20) << row->text().toStdString();
    EXPECT_TRUE(bar.t_summary->text().contains("(1 024 KB)"));
    EXPECT_GT(CountDark(shot, TestScreen::ShotArea(bar.t_summary)), 100);
    EXPECT_TRUE(bar.t_help->text().contains("Backup jobs"));
    EXPECT_GT(CountDark(shot, TestScreen::ShotArea(bar.t_help)), 100);
}

// How many pixels of area differ clearly from colour.
int CountAwayFrom(const QImage& shot, QRect area, QColor colour) {
    int found = 0;
    area = area.intersected(shot.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // Adds up the three channel differences, unlike CountNear, which limits each one.
            // Against white, a grey of 215 differs by 3 * 40 = 120 and is not counted; a grey of
            // 214 differs by 123 and is.
            found += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                         std::abs(pixel.blue() - colour.blue()) >
                     120;
        }
    return found;
}

// The side bar as the page container docks it: 157 pixels wide.
TEST_F(SideBarScreen, TheSearchButtonsFitTheBarAndCaptionsShowUnderTheMouse) {
    ScopedRegistryValue list("test/search/sidebars", "search,summary");
    TSideBar bar(nullptr, "test/search");
    bar.resize(157, 560);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QRect content = TestScreen::ShotArea(bar.Search->Content());
    // Its right edge is drawn: the button's frame, not the white panel.
    const auto rightEdgeDrawn = [&](const QImage& shot, const QRect& area) {
        // Takes the last two columns and leaves out two pixels at the top and bottom. A button 24
        // pixels high gives 2 * 20 = 40 pixels, of which more than 12 must stand out.
        return CountAwayFrom(shot, QRect(area.right() - 1, area.top() + 2, 2, area.height() - 4), Qt::white);
    };
    const QWidget* buttons[] = {bar.do_search, bar.do_browse};
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shot = TestScreen::Shoot(&bar, "side_bar_search");
            if (shot.isNull()) return false;
            for (const QWidget* button : buttons)
                if (rightEdgeDrawn(shot, TestScreen::ShotArea(button)) <= TestScreen::ShotArea(button).height() / 2) return false;
            return true;
        },
        30000));
    ASSERT_FALSE(shot.isNull());
    for (const QWidget* button : buttons) {
        const QRect area = TestScreen::ShotArea(button);
        // The position is checked as well as the pixels, because a button can be drawn and still
        // reach past its panel.
        EXPECT_TRUE(content.contains(area)) << button->objectName().toStdString() << " lies outside its panel";
        EXPECT_GT(rightEdgeDrawn(shot, area), area.height() / 2) << button->objectName().toStdString();
    }

    // Under the mouse a panel's caption stays readable on its bar.
    QEnterEvent enter(QPointF(20, 8), QPointF(20, 8), bar.Search->mapToGlobal(QPointF(20, 8)));
    // Two pixels come off the left, top and right, which keeps the panel's frame out of the
    // counts.
    const QRect caption = TestScreen::ShotArea(bar.Search).adjusted(2, 2, -2, 0);
    const QRect captionBar(caption.left(), caption.top(), caption.width(), Kit::CollapsiblePanel::kCaptionHeight - 4);
    // Near the right end of the bar at half height, away from the caption's letters, so this pixel
    // gives the bar's plain colour.
    const QPoint barPoint(captionBar.right() - 2, captionBar.center().y());
    // Read before the mouse enters, so the last check can wait for this colour to return without
    // knowing its value.
    const QColor restColour = shot.pixelColor(barPoint);
    // Shoots until the caption bar shows colour, then how many of its pixels
    // (the caption's letters) stand out from it.
    const auto captionOn = [&](const QColor& colour, const QString& name) {
        QImage image;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                image = TestScreen::Shoot(&bar, name);
                // The area is one pixel, so the count is 1 when the colour has come and 0 when it
                // has not or the shot failed.
                return CountNear(image, QRect(barPoint, QSize(1, 1)), colour) == 1;
            },
            30000))
            << name.toStdString() << ": the caption bar never took its colour";
        // Compares with the pixel as drawn, not with the colour asked for, since the two may
        // differ by the tolerance.
        return CountAwayFrom(image, captionBar, image.pixelColor(barPoint));
    };
    // Sent straight to the panel, so the real mouse pointer need not move. The call returns after
    // the event is handled, so the event can live on the stack.
    QCoreApplication::sendEvent(bar.Search, &enter);
    EXPECT_GT(captionOn(bar.Search->HoverColor(), "side_bar_search_hovered"), 30) << "the caption \"Search\" shows";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar.Search, &leave);
    EXPECT_GT(captionOn(restColour, "side_bar_search_left"), 30);
}

}  // namespace
