// Page requests, page visibility and the message and wait boxes, offscreen:
// no box may wait there.
#include "CWMessageBox.h"
#include "CWProgressBox.h"
#include "JobTestSupport.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Uitools.h"

#include <QApplication>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Hidden windows are in Qt's list too, so a count of one shows that an earlier box is really gone
// and not just out of sight.
template <class W>
QList<W*> TopLevels() {
    QList<W*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* typed = dynamic_cast<W*>(widget)) found.append(typed);
    return found;
}

// A request looks like "48213|backup/files". The ticks hold digits only, so the first bar is the
// separator.
TEST(GotoPage, StoresTheTickCountABarAndThePagePath) {
    UiCommon::GotoPage("backup/files");
    const std::string request(Core::IObjectRegistry::GetInstance()->GetString("goto_page").view());
    const size_t bar = request.find('|');
    ASSERT_NE(bar, std::string::npos) << request;
    EXPECT_EQ(request.substr(bar + 1), "backup/files");
    const std::string ticks = request.substr(0, bar);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.find_first_not_of("0123456789"), std::string::npos) << request;
    // Rules out leading zeros: "0" alone passes, "0123" does not.
    EXPECT_TRUE(ticks == "0" || ticks[0] != '0') << request;
}

// A window with tab widgets two deep: outer tab 1 holds an inner tab widget
// whose tab 1 holds the page form.
struct NestedTabs {
    // Owns the whole tree: outer is its child, and addTab hands the parentless widgets to their
    // tab widgets. The window's destructor therefore deletes them all.
    QWidget window;
    QTabWidget* outer = new QTabWidget(&window);
    QTabWidget* inner = new QTabWidget;
    QWidget* page = new QWidget;
    QWidget* form = new QWidget(page);
    NestedTabs() {
        outer->addTab(new QWidget, "blank");
        outer->addTab(inner, "group");
        inner->addTab(new QWidget, "other");
        inner->addTab(page, "page");
        // The first tab added becomes the current one, so both widgets have to be switched to tab
        // 1 to bring page to the front.
        outer->setCurrentIndex(1);
        inner->setCurrentIndex(1);
        window.show();
    }
};

// Each step breaks one condition and the next restores it, so every failure has a single cause.
TEST(PageIsVisible, NeedsEveryTabAboveTheFormShownAndTheWindowVisible) {
    NestedTabs tabs;
    EXPECT_TRUE(UiCommon::PageIsVisible(tabs.form));
    EXPECT_TRUE(UiCommon::PageIsVisible(tabs.page));
    tabs.inner->setCurrentIndex(0);
    EXPECT_FALSE(UiCommon::PageIsVisible(tabs.form));
    tabs.inner->setCurrentIndex(1);
    // The inner widget still has page as its current tab here, so a check of the nearest tab
    // widget alone would wrongly say visible.
    tabs.outer->setCurrentIndex(0);
    EXPECT_FALSE(UiCommon::PageIsVisible(tabs.form));
    tabs.outer->setCurrentIndex(1);
    tabs.window.hide();
    EXPECT_FALSE(UiCommon::PageIsVisible(tabs.form));
}

// The second form is on a shown window, so the lack of a tab widget above it is the only reason
// for false.
TEST(PageIsVisible, IsFalseForNoFormAndForAFormInNoTabWidget) {
    EXPECT_FALSE(UiCommon::PageIsVisible(nullptr));
    QWidget window;
    QWidget* form = new QWidget(&window);
    window.show();
    EXPECT_FALSE(UiCommon::PageIsVisible(form));
}

TEST(MessageBox, AnInformationShowsOnlyOkAndIsReplacedByTheNextMessage) {
    // An information returns 1 at once and leaves its box open, which is why the box can be
    // examined afterwards.
    EXPECT_EQ(UiCommon::cwShowMessage("Job <b>saved</b>."), 1);
    QList<TCWMessage*> boxes = TopLevels<TCWMessage>();
    ASSERT_EQ(boxes.size(), 1);
    TCWMessage* first = boxes[0];
    EXPECT_TRUE(first->isVisible());
    // isVisibleTo asks whether the button would show along with its box, whatever the state of the
    // box itself.
    EXPECT_TRUE(first->ok->isVisibleTo(first));
    EXPECT_FALSE(first->opt->isVisibleTo(first));
    EXPECT_EQ(first->width(), 329);
    EXPECT_LT(first->height(), 144);  // no empty band under one line
    EXPECT_EQ(first->windowTitle(), QString("Cairnstow 2.0"));
    EXPECT_EQ(first->objectName(), QString("CWMessage"));

    EXPECT_EQ(UiCommon::cwShowMessage("Second."), 1);
    // The first box may be deleted by now, so the list is fetched anew and first is not used
    // again.
    boxes = TopLevels<TCWMessage>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->msg->text(), QString("Second."));
}

// With nobody to answer, a question comes back at once with -1, which Confirm turns into false,
// and the error log grows.
TEST(MessageBox, AQuestionWaitsForNobodyWithoutADisplay) {
    const std::string before = JobTest::ErrorLog();
    EXPECT_EQ(UiCommon::cwShowMessage("Delete the job?"), -1);
    EXPECT_EQ(UiCommon::cwShowMessage("Read <a href=\"x?y\">this</a>"), -1);  // a "?" in a link asks too
    EXPECT_FALSE(UiCommon::Confirm("Delete the job"));                       // asks without a "?"
    EXPECT_GT(JobTest::ErrorLog().size(), before.size());
}

TEST(MessageBox, AMessageFromAWorkerIsShownOnTheMainThread) {
    int answer = 0;
    bool done = false;
    // The box is made on the main thread, which has to process events for that. Joining the worker
    // straight away would leave nobody to show the message, so the events run until the call has
    // returned.
    std::thread worker([&] {
        answer = UiCommon::cwShowMessage("From a worker.");
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, 1);
    const QList<TCWMessage*> boxes = TopLevels<TCWMessage>();
    // Boxes of earlier tests can still be open, so a single one also shows that a worker's message
    // replaces them.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->thread(), QApplication::instance()->thread());
    EXPECT_EQ(boxes[0]->msg->text(), QString("From a worker."));
}

// The second call changes the text of the box already there. Hiding deletes the box at once, since
// a merely hidden one would still be found among the top-level windows.
TEST(WaitBox, ShowsChangesAndGoes) {
    UiCommon::cwHideProgress();  // nothing to hide
    UiCommon::cwShowProgress("Loading jobs");
    UiCommon::cwShowProgress("Loading files");
    QList<TCWProgress*> boxes = TopLevels<TCWProgress>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->isVisible());
    EXPECT_EQ(boxes[0]->msg->text(), QString("Loading files"));
    EXPECT_EQ(boxes[0]->size(), QSize(252, 49));
    UiCommon::cwSetProgress(50);
    UiCommon::cwHideProgress();
    EXPECT_TRUE(TopLevels<TCWProgress>().isEmpty());
}

// The flag belongs to the whole program and is not reset here, so no test that runs earlier may
// set it.
TEST(AppVisible, StartsAtZeroAndStaysOneOnceSet) {
    EXPECT_EQ(UiCommon::GetAppVisible(), 0);
    UiCommon::SetAppVisible();
    UiCommon::SetAppVisible();
    EXPECT_EQ(UiCommon::GetAppVisible(), 1);
}

}  // namespace
