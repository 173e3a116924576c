// The schedule page on a real X server, as a person sees it. These cases run
// only with CW_TEST_SCREEN (the "screen" label).
#include "PreviewCalendar.h"
#include "ScheduleView.h"
#include "TestScreen.h"
#include "TimetableTestSupport.h"
#include "kit/RunOnMainThread.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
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

// The calendar follows what the person does, without browsing away and back:
// another rule selected in the list, and the selected rule's type changed.
TEST(Screen, TheCalendarRedrawsWhenAnotherRuleIsSelectedAndWhenTheTypeChanges) {
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    const JobNodeRef jobs = JobList({"Offsite"});
    const JobNodeRef job(jobs->GetChild(0));
    const std::pair<const char*, const char*> rules[] = {
        {"Schedule/001/Type", "Daily"},          {"Schedule/001/StartTime", "08:00:00"},
        {"Schedule/001/BeginDate", "2024-01-10"}, {"Schedule/001/EndDate", "2024-01-20"},
        {"Schedule/002/Type", "Weekly"},         {"Schedule/002/StartTime", "22:00:00"},
        {"Schedule/002/BeginDate", "2024-01-01"}, {"Schedule/002/EndDate", "2024-01-31"},
        {"Schedule/002/DaysOfTheWeek", "1,3"},    {"Schedule/002/DaysOfTheMonth", "1,15"}};
    for (const auto& [path, value] : rules) job->AddNode(Core::MPathString(path), value);
    auto* form = new TScheduleView;
    ShownPage page(form);
    QWidget* window = page.Tabs();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    SelectJob(job);
    ASSERT_TRUE(WaitFor([&] { return form->Preview->isVisible() && form->RuleList->isVisible(); }));
    form->pc->setCurrentPage(2024, 1);
    auto* cells = form->pc->findChild<QTableView*>("qt_calendar_calendarview");
    ASSERT_NE(cells, nullptr);
    QImage shot;
    const auto shows = [&](const char* name, const std::set<int>& days) {
        return WaitFor([&] {
            shot = TestScreen::Shoot(window, name);
            return MarkedDays(shot, window, cells) == days;
        });
    };
    ASSERT_TRUE(shows("schedule_redraw_daily", {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}))
        << testing::PrintToString(MarkedDays(shot, window, cells));

    // The weekly rule, picked in the list: Mondays and Wednesdays.
    QTreeWidgetItem* weekly = form->lview->findItems("002", Qt::MatchExactly, 0).value(0);
    ASSERT_NE(weekly, nullptr);
    QTest::mouseClick(form->lview->viewport(), Qt::LeftButton, {}, form->lview->visualItemRect(weekly).center());
    EXPECT_TRUE(shows("schedule_redraw_weekly", {1, 3, 8, 10, 15, 17, 22, 24, 29, 31}))
        << testing::PrintToString(MarkedDays(shot, window, cells));

    // The list shows the rules' start times whole: the column holds the text
    // and the margins that the style keeps on both sides of a cell's text.
    const int margin = form->lview->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, form->lview) + 1;
    EXPECT_EQ(weekly->text(2), QString("22:00:00"));
    EXPECT_GE(form->lview->header()->sectionSize(2),
              form->lview->fontMetrics().horizontalAdvance(weekly->text(2)) + 2 * margin);

    // Its type turned to Monthly in the editor: the 1st and the 15th.
    ASSERT_EQ(form->Type->currentText(), QString("Weekly"));
    form->Type->setFocus();
    QTest::keyClick(form->Type, Qt::Key_Down);
    ASSERT_EQ(form->Type->currentText(), QString("Monthly"));
    EXPECT_TRUE(shows("schedule_redraw_monthly", {1, 15})) << testing::PrintToString(MarkedDays(shot, window, cells));
    EXPECT_EQ(ValueOf(job, "Schedule/002/Type"), "Monthly");
    SelectJob(NodeRef());
}
