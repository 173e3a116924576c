// The schedule page on a real X server, as a person sees it. These cases run
// only with CW_TEST_SCREEN (the "screen" label).
#include "PreviewCalendar.h"
#include "ScheduleView.h"
#include "TestScreen.h"
#include "TimetableTestSupport.h"
#include "kit/RunOnMainThread.h"

#include <QTableView>
#include <gtest/gtest.h>

#include <set>

using namespace Timetable;
using namespace TimetableTest;

namespace {

const QColor kMark(0, 160, 70);

// The January days whose cells on shot carry the mark, and the cells of
// other months that do (as 100 + their day).
std::set<int> MarkedDays(const QImage& shot, const QWidget* window, QTableView* cells) {
    std::set<int> marked;
    const QPoint origin = window->geometry().topLeft() - window->frameGeometry().topLeft();
    for (int row = 1; row < cells->model()->rowCount(); ++row) {
        for (int column = 0; column < cells->model()->columnCount(); ++column) {
            const QModelIndex index = cells->model()->index(row, column);
            const int day = index.data().toInt();
            const bool january = !((row <= 1 && day > 20) || (row >= 4 && day < 15));
            const QRect cell = cells->visualRect(index).translated(cells->viewport()->mapTo(window, QPoint(0, 0)) + origin);
            bool found = false;
            for (int y = cell.top(); y <= cell.bottom() && !found; ++y)
                for (int x = cell.left(); x <= cell.right() && !found; ++x)
                    found = shot.valid(x, y) && shot.pixelColor(x, y) == kMark;
            if (found) marked.insert(january ? day : 100 + day);
        }
    }
    return marked;
}

}  // namespace

TEST(Screen, TheCalendarMarksTheDaysOfADailyRuleInJanuary2024) {
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    const JobNodeRef jobs = JobList({"Offsite"});
    const JobNodeRef job(jobs->GetChild(0));
    const std::pair<const char*, const char*> rule[] = {{"Schedule/001/Type", "Daily"},
                                                        {"Schedule/001/StartTime", "08:00:00"},
                                                        {"Schedule/001/BeginDate", "2024-01-10"},
                                                        {"Schedule/001/EndDate", "2024-01-20"}};
    for (const auto& [path, value] : rule) job->AddNode(Core::MPathString(path), value);
    auto* form = new TScheduleView;
    ShownPage page(form);
    QWidget* window = page.Tabs();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    SelectJob(job);
    ASSERT_TRUE(WaitFor([&] { return form->Preview->isVisible(); }));
    form->pc->setCurrentPage(2024, 1);
    auto* cells = form->pc->findChild<QTableView*>("qt_calendar_calendarview");
    ASSERT_NE(cells, nullptr);

    const std::set<int> expected = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    QImage shot;
    const bool shown = WaitFor([&] {
        shot = TestScreen::Shoot(window, "schedule_daily_january_2024");
        return MarkedDays(shot, window, cells) == expected;
    });
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shown);
    EXPECT_EQ(MarkedDays(shot, window, cells), expected);
    EXPECT_EQ(form->windowTitle().toStdString(), "Schedule,Backup Job: Offsite");
    SelectJob(NodeRef());
}
