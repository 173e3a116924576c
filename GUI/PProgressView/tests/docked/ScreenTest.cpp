// The status page docked in the main window on a real X server, as a person
// sees it. These cases run only with CW_TEST_SCREEN (the "screen" label).
#include "DockedRun.h"
#include "ShownPage.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include "Platform/System.h"
#include "String/StringList.h"

#include <QApplication>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <memory>

using namespace ProgressTest;

namespace {

// The question box on screen, once it waits.
QWidget* WaitingBox() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "CWMessage" && window->isVisible() && window->isModal()) return window;
    return nullptr;
}

// How many pixels of shot inside area pass test.
int Pixels(const QImage& shot, QRect area, const std::function<bool(QColor)>& test) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.valid(x, y) && test(shot.pixelColor(x, y))) ++count;
    return count;
}

// What a question box showed.
struct Question {
    std::string text;
    std::string title;
};

// Clicks button ("yes" for OK, "no" for Cancel) in the next question box
// that waits, keeping what it showed in asked. The box waits inside the
// page's own handler, so the person's click comes from the event loop.
std::unique_ptr<QTimer> AnswerNextQuestion(const char* button, Question& asked) {
    auto clicker = std::make_unique<QTimer>();
    QTimer* timer = clicker.get();
    QObject::connect(timer, &QTimer::timeout, [timer, button, &asked] {
        QWidget* box = WaitingBox();
        if (box == nullptr) return;
        asked = {TestScreen::ShownMessage(), box->windowTitle().toStdString()};
        timer->stop();
        QTest::mouseClick(box->findChild<QPushButton*>(button), Qt::LeftButton);
    });
    clicker->start(50);
    return clicker;
}

std::string ActionIn(const std::string& path) {
    return Core::StringList::FromText(CoreTest::ReadFile(path)).Value("Action");
}

bool Dark(QColor c) { return c.lightness() < 90; }
bool Red(QColor c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; }
// Whether a pixel is of the gauge's fill colour, give or take its shading.
std::function<bool(QColor)> GaugeFill(const QProgressBar* gauge) {
    const QColor fill = gauge->palette().color(QPalette::Highlight);
    return [fill](QColor c) {
        return std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) <
               90;
    };
}

class Screen : public DockedRun {};

TEST_F(Screen, ARequestIsAnsweredInItsBox) {
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    StartFollowing("CurrentTask=Copying\r\nStartTick=1\r\nTimeStamp=50\r\n");
    const struct {
        const char* button;
        const char* answer;
    } answers[] = {{"yes", "Continue"}, {"no", "Stop"}};
    for (const auto& [button, answer] : answers) {
        SCOPED_TRACE(answer);
        std::filesystem::remove(Side(".action"));
        Question asked;
        const auto clicker = AnswerNextQuestion(button, asked);
        CoreTest::WriteFile(Side(".request"), "Title=Next Volume.\r\nRequest=Please insert a new media in /media\r\n");
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Side(".action")); }));
        EXPECT_EQ(asked.text, "Please insert a new media in /media");
        EXPECT_EQ(asked.title, "Next Volume.");
        EXPECT_FALSE(std::filesystem::exists(Side(".request")));
        EXPECT_EQ(ActionIn(Side(".action")), answer);
    }
}

// Cancel asks first; during an erase or a preparation it offers to stop
// after that step instead.
TEST_F(Screen, CancelAsksAndSendsTheStopThatFitsTheStep) {
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    const std::string abort = "Are you sure you want to abort the current backup?";
    const std::string afterErase =
        "Cancel operation is disabled during formatting due to the possibility of media failure.<br>Would you like "
        "to stop the backup process after finishing the current operation?";
    const struct {
        const char* task;
        int progress;
        const std::string& question;
        const char* action;
    } steps[] = {{"Copying", 40, abort, "Stop"},
                 {"Erasing disc", 40, afterErase, "Stop_After_Erase"},
                 {"Erasing disc", 100, abort, "Stop"},
                 {"Preparing disc", 10, afterErase, "Stop_After_Erase"},
                 {"erasing disc", 10, abort, "Stop"}};
    StartFollowing("CurrentTask=Copying\r\nStartTick=1\r\nTimeStamp=50\r\n");
    auto* cancel = form->findChild<QPushButton*>("cancelBackup");
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.task) + " at " + std::to_string(step.progress));
        CoreTest::WriteFile(Side(".status"), std::string("CurrentTask=") + step.task + "\r\nProgress=" +
                                                 std::to_string(step.progress) + "\r\nTimeStamp=50\r\n");
        ASSERT_TRUE(WaitFor([&] {
            return !std::filesystem::exists(Side(".status")) && Label("status_task") == step.task && cancel->isEnabled();
        }));
        std::filesystem::remove(Side(".action"));
        Question asked;
        const auto clicker = AnswerNextQuestion("yes", asked);
        QTest::mouseClick(cancel, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Side(".action")); }));
        EXPECT_EQ(asked.text, step.question);
        EXPECT_EQ(asked.title, "Cairnstow 2.0");  // the editor's own
        EXPECT_EQ(ActionIn(Side(".action")), step.action);
    }
    // Declined, nothing is sent.
    std::filesystem::remove(Side(".action"));
    Question asked;
    const auto clicker = AnswerNextQuestion("no", asked);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !asked.text.empty(); }));
    EXPECT_FALSE(std::filesystem::exists(Side(".action")));
}

TEST_F(Screen, AStatusPageInMidRunShowsItsErrorRow) {
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    // Started 95 s ago.
    const uint32_t startTick = Core::Platform::TickCount() - 95000;
    StartFollowing("CurrentTask=Copying\r\nStartTick=" + std::to_string(startTick) +
                   "\r\nTimeStamp=50\r\nProgress=40\r\nFilesRead=118\r\nBytesRead=52428800\r\n"
                   "CurrentFile=/home/ann/Documents/plan.odt\r\n");
    AppendToLog("2026-12-15 10:00:00,Daily,BACKUP STATUS(100): Backup Started\n"
                "2026-12-15 10:00:04,Daily,BACKUP ERROR(907): 12345678,Error: Unable to read /home/ann/locked.db\n");
    QTreeView* view = LogView();
    ASSERT_TRUE(WaitFor([&] { return view->model()->rowCount() == 2; }));
    QWidget* window = Frame().Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* gauge = form->findChild<QProgressBar*>("status_prg");
    ASSERT_TRUE(WaitFor([&] { return gauge->isVisible(); }));
    EXPECT_EQ(gauge->value(), 40);
    EXPECT_EQ(Label("status_task").toStdString(), "Copying");
    EXPECT_EQ(Label("status_nfiles").toStdString(), "118");
    EXPECT_TRUE(Label("status_time_passed").startsWith("00:01:3")) << Label("status_time_passed").toStdString();

    // Rows sort by their type, the last first.
    const QModelIndex started = view->model()->index(0, 0);
    const QModelIndex error = view->model()->index(1, 0);
    ASSERT_EQ(error.data().toString().toStdString(), "Error");
    EXPECT_EQ(view->model()->index(1, 3).data().toString().toStdString(), " Unable to read /home/ann/locked.db");
    const QRect viewport = TestScreen::ShotArea(window, view->viewport());
    const QRect errorIcon = view->visualRect(error).translated(viewport.topLeft());
    const QRect errorTypeCell(errorIcon.left(), errorIcon.top(), view->columnWidth(0), errorIcon.height());
    const QRect startedTypeCell =
        errorTypeCell.translated(0, view->visualRect(started).top() - view->visualRect(error).top());
    const int messageLeft = view->header()->sectionPosition(3);
    const QRect errorMessage(viewport.left() + messageLeft, errorTypeCell.top(), view->columnWidth(3),
                             errorTypeCell.height());
    const QRect bar = TestScreen::ShotArea(window, gauge);
    const QRect barLeft(bar.left() + 4, bar.top() + 4, bar.width() / 4, bar.height() - 8);
    const QRect barRight(bar.right() - bar.width() / 4, bar.top() + 4, bar.width() / 4 - 4, bar.height() - 8);
    const auto filled = GaugeFill(gauge);

    QImage shot;
    EXPECT_TRUE(WaitFor([&] {
        shot = TestScreen::Shoot(window, "status_mid_run_error_row");
        return Pixels(shot, errorTypeCell, Red) > 10 && Pixels(shot, errorMessage, Dark) > 40;
    }));
    // The error row carries the red picture, the status row none.
    EXPECT_EQ(Pixels(shot, startedTypeCell, Red), 0);
    // The gauge is filled on its left, not on its right.
    EXPECT_GT(Pixels(shot, barLeft, filled), barLeft.width() * barLeft.height() / 2);
    EXPECT_LT(Pixels(shot, barRight, filled), barRight.width() * barRight.height() / 10);
    EXPECT_EQ(TestScreen::ShownMessage(), "");  // the failure shows with the next status
}

// A run that read past its stale estimate (338 MB of a job estimated at
// 300 000 KB) is neither full nor over: the gauge's end stays clear and the
// time left is not known. At "Done" the gauge is full to its end.
TEST_F(Screen, ARunPastAStaleEstimateIsNotFullUntilDone) {
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    job->AddNode(Core::MPathString("Size"), Core::MString("300 000 KB"));
    const uint32_t startTick = Core::Platform::TickCount() - 60000;
    StartFollowing("CurrentTask=Copying Files\r\nStartTick=" + std::to_string(startTick) +
                   "\r\nTimeStamp=50\r\nFilesRead=90\r\nBytesRead=354418688\r\n");
    QWidget* window = Frame().Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* gauge = form->findChild<QProgressBar*>("status_prg");
    ASSERT_TRUE(WaitFor([&] { return gauge->isVisible(); }));
    EXPECT_EQ(gauge->value(), 99);
    EXPECT_EQ(Label("status_time_left").toStdString(), "N/A");
    const QRect bar = TestScreen::ShotArea(window, gauge);
    const QRect barEnd(bar.right() - 4, bar.top() + 4, 2, bar.height() - 8);
    const QRect barStart(bar.left() + 4, bar.top() + 4, 2, bar.height() - 8);
    const auto filled = GaugeFill(gauge);
    QImage shot;
    EXPECT_TRUE(WaitFor([&] {
        shot = TestScreen::Shoot(window, "status_past_a_stale_estimate");
        return Pixels(shot, barStart, filled) == barStart.width() * barStart.height() &&
               Pixels(shot, barEnd, filled) == 0;
    })) << "start " << Pixels(shot, barStart, filled) << ", end " << Pixels(shot, barEnd, filled);

    CoreTest::WriteFile(Side(".status"), "CurrentTask=Done\r\nStartTick=" + std::to_string(startTick) +
                                             "\r\nTimeStamp=50\r\nFilesRead=97\r\nBytesRead=409000000\r\n");
    ASSERT_TRUE(WaitFor([&] { return Label("status_task") == "Done"; }));
    EXPECT_EQ(gauge->value(), 100);
    EXPECT_TRUE(WaitFor([&] {
        shot = TestScreen::Shoot(window, "status_done_after_a_stale_estimate");
        return Pixels(shot, barEnd, filled) == barEnd.width() * barEnd.height();
    })) << "end " << Pixels(shot, barEnd, filled);
}

}  // namespace
