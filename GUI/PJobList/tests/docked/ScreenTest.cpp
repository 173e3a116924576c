// The jobs page docked in the main window on a real X server, as a person
// sees it. These cases run only with CW_TEST_SCREEN (the "screen" label).
#include "DockedJobs.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

using namespace DockedJobsTest;

namespace {

// The share of the pixels of area on shot that are of colour.
double Share(const QImage& shot, QRect area, QColor colour) {
    int hits = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) hits += shot.valid(x, y) && shot.pixelColor(x, y) == colour;
    return area.isEmpty() ? 0.0 : static_cast<double>(hits) / (area.width() * area.height());
}

// How many pixels of area on shot are dark, as the letters of a text are.
int DarkPixels(const QImage& shot, QRect area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += shot.valid(x, y) && shot.pixelColor(x, y).lightness() < 90;
    return count;
}

class Screen : public DockedJobs {};

TEST_F(Screen, TheFilledJobListShowsItsJobsTheSelectedRowAndThePagesTasks) {
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    Put("Daily.xml", JobText("Daily", "Normal", "700 MB"));
    Put("Offsite Copy.xml", JobText("Offsite Copy", "Incremental", "1.5 GB"));
    QTreeWidget* list = ShowJobs("Offsite Copy");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Row(list, "Daily") != nullptr; }, 30000));
    QWidget* window = Frame().Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTreeWidgetItem* daily = Row(list, "Daily");
    QTreeWidgetItem* offsite = Row(list, "Offsite Copy");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(daily).center());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const NodeRef current(Registry()->Get("backup/current_job"));
        return current.IsValid() && current->GetName() == "Daily";
    }, 30000));

    const QRect viewport = TestScreen::ShotArea(window, list->viewport());
    const QRect selected = list->visualItemRect(daily).translated(viewport.topLeft());
    const QRect other = list->visualItemRect(offsite).translated(viewport.topLeft());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Task("Create New Job") != nullptr; }, 30000));
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    QImage shot;
    QRect taskArea;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The side bar may build its rows again as the selection reaches it:
        // the task is looked up in every look.
        const QLabel* task = Task("Create New Job");
        if (task == nullptr) return false;
        taskArea = TestScreen::ShotArea(window, task);
        shot = TestScreen::Shoot(window, "jobs_docked_filled_list");
        return Share(shot, selected, highlight) > 0.5 && DarkPixels(shot, other) > 20 && DarkPixels(shot, taskArea) > 20;
    }, 30000)) << "selected " << Share(shot, selected, highlight) << ", other row " << DarkPixels(shot, other)
              << ", task " << DarkPixels(shot, taskArea);
    EXPECT_LT(Share(shot, other, highlight), 0.1);
    EXPECT_FALSE(Frame().Page("Backup", "Jobs")->findChild<QLabel*>("no_jobs")->isVisible());
    EXPECT_EQ(offsite->text(1).toStdString(), "1.5 GB");
}

}  // namespace
