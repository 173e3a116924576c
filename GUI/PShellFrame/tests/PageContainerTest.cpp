// The page container: title and tab from the page's caption, the links over
// blank tabs, and the status bar over the running action.
#include "ColorTranslator.h"
#include "PageContainerForm.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(PageContainer, SplitsThePageCaptionIntoTabAndTitle) {
    QTabWidget tabs;
    auto* container = new TPageContainer;
    // The blank tab takes index 0, so the container under test sits at index 1, where its caption
    // is read back below.
    tabs.addTab(new QWidget, "  ");
    tabs.addTab(container, "");
    auto* page = new QWidget;
    page->setWindowTitle("Save To,No Job Selected");
    container->DockPage(page);
    // The slot is called by hand, so the test needs no event loop. It splits the caption at the
    // comma: "Save To" goes to the tab, "No Job Selected" to the title.
    container->updateTimer();
    EXPECT_EQ(tabs.tabText(1), QString("Save To"));
    EXPECT_EQ(container->PageLabel->text(), QString("No Job Selected"));
    // A caption without a comma serves as both tab text and title, replacing the two parts set
    // before.
    page->setWindowTitle("Schedule");
    container->updateTimer();
    EXPECT_EQ(tabs.tabText(1), QString("Schedule"));
    EXPECT_EQ(container->PageLabel->text(), QString("Schedule"));
}

TEST(PageContainer, RecoloursItselfFromTheColourTableAsItIsMade) {
    // The table has to be loaded before the container is constructed, since the colours are taken
    // while it is being made and nothing here applies them later.
    UiCommon::ColorTranslator().Load("PageContainer/StatusBar = 10,20,30\n");
    TPageContainer container;
    EXPECT_EQ(container.StatusBar->palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(container.TitlePanel->palette().color(QPalette::Window), QColor(240, 240, 240));  // the form's own
    EXPECT_EQ(container.b_action->Brush(), QColor(Qt::white));  // a shape, not a panel
    // The reference text lists the colours in use under each control's path. PText has no entry of
    // its own in the loaded table and reports its parent StatusBar's 10,20,30.
    const std::string keys = UiCommon::ColorTranslator().ReferenceText();
    EXPECT_NE(keys.find("PageContainer = 240,240,240\r\n"), std::string::npos);
    EXPECT_NE(keys.find("PageContainer/StatusBar/PText = 10,20,30\r\n"), std::string::npos);
}

// Pages and tabs are numbered apart: pages 0, 1 and 2 stand at tabs 1, 2 and 4. The tab widget
// becomes the parent of each page added to it and deletes them with itself.
struct Group {
    QTabWidget tabs;
    TPageContainer* pages[4];
    Group() {
        // blank indent, Jobs, Files, blank spacer, Schedule
        tabs.resize(900, 400);
        tabs.addTab(new QWidget, " ");
        const char* names[] = {"Jobs", "Files", "Schedule"};
        for (int i = 0; i < 3; ++i) {
            pages[i] = new TPageContainer;
            if (i == 2) tabs.addTab(new QWidget, "");
            tabs.addTab(pages[i], names[i]);
        }
        tabs.show();
        // Each tab is made current once and its events processed, because Qt lays out a tab's page
        // only when it is shown, and the links are placed by the sizes of the controls.
        for (int i = 0; i < tabs.count(); ++i) {
            tabs.setCurrentIndex(i);
            QCoreApplication::processEvents();
        }
    }
};

TEST(PageContainer, LinksSkipBlankTabsAndAreMissingAtTheEnds) {
    Group group;
    TPageContainer* jobs = group.pages[0];
    TPageContainer* files = group.pages[1];
    TPageContainer* schedule = group.pages[2];
    group.tabs.setCurrentWidget(jobs);
    jobs->resizeTimer();
    // isVisibleTo tells whether the link would show if the container did, so the answer doesn't
    // hang on the state of the window around it.
    EXPECT_FALSE(jobs->Prev->isVisibleTo(jobs));  // first real tab
    EXPECT_TRUE(jobs->Next->isVisibleTo(jobs));
    EXPECT_EQ(jobs->LNext->text(), QString("Continue to Files"));
    group.tabs.setCurrentWidget(files);
    files->resizeTimer();
    EXPECT_EQ(files->LNext->text(), QString("Continue to Schedule"));  // over the blank tab
    EXPECT_EQ(files->LPrev->text(), QString("Back to Jobs"));
    files->LNextClick();
    EXPECT_EQ(group.tabs.currentWidget(), schedule);
    schedule->resizeTimer();
    EXPECT_FALSE(schedule->Next->isVisibleTo(schedule));  // last tab
    EXPECT_EQ(schedule->LPrev->text(), QString("Back to Files"));
    schedule->LPrevClick();
    EXPECT_EQ(group.tabs.currentWidget(), files);
}

// A run from what the last one saw leaves the links as they are; a changed
// caption of the next tab, or a title grown over the link, is laid out anew.
TEST(PageContainer, ARunLaysTheLinksOutAgainWhenATabCaptionOrTheTitleChanged) {
    Group group;
    TPageContainer* jobs = group.pages[0];
    group.tabs.setCurrentWidget(jobs);
    jobs->resizeTimer();
    // The second run finds the same captions and title as the first, and must not lose the link it
    // has already laid out.
    jobs->resizeTimer();
    EXPECT_TRUE(jobs->Next->isVisibleTo(jobs));
    EXPECT_EQ(jobs->LNext->text(), QString("Continue to Files"));
    // Tab 2 is Files, the neighbour whose caption the link of Jobs repeats.
    group.tabs.setTabText(2, "Source Files");
    jobs->resizeTimer();
    EXPECT_EQ(jobs->LNext->text(), QString("Continue to Source Files"));
    jobs->PageLabel->setText(QString(200, 'W'));
    // The label is in no layout that would fit it to its text, so it is resized by hand; 200 wide
    // letters then reach past the 900 pixels of the tabs and over the link.
    jobs->PageLabel->adjustSize();
    jobs->resizeTimer();
    EXPECT_FALSE(jobs->Next->isVisibleTo(jobs));
}

// Where a page is followed by two blank tabs, or by a tab that is hidden,
// there is nowhere to continue to: no link that reads "Continue to ".
TEST(PageContainer, NoLinkLeadsToABlankOrAHiddenTab) {
    Group group;
    TPageContainer* files = group.pages[1];
    TPageContainer* schedule = group.pages[2];
    // Blank tabs now stand at 3 and 4 and Schedule at 5. One blank is stepped over, as from Files
    // to Schedule before, but a second one ends the search.
    group.tabs.insertTab(group.tabs.indexOf(schedule), new QWidget, "  ");
    group.tabs.setCurrentWidget(files);
    files->resizeTimer();
    EXPECT_FALSE(files->Next->isVisibleTo(files)) << files->LNext->text().toStdString();

    // Log lands at index 6, right after Schedule. It has a caption, so only its being hidden can
    // keep the link away.
    group.tabs.addTab(new QWidget, "Log");
    group.tabs.setTabVisible(group.tabs.count() - 1, false);
    group.tabs.setCurrentWidget(schedule);
    schedule->resizeTimer();
    EXPECT_FALSE(schedule->Next->isVisibleTo(schedule)) << schedule->LNext->text().toStdString();
}

TEST(PageContainer, ALinkIsUnderlinedUnderTheMouseAndAClickFollowsIt) {
    Group group;
    TPageContainer* files = group.pages[1];
    group.tabs.setCurrentWidget(files);
    files->resizeTimer();
    for (QLabel* link : {files->LPrev, files->LNext}) {
        // The enter and leave events are sent straight to the label, so the underline is tested
        // without moving a real pointer.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(link, &enter);
        EXPECT_TRUE(link->font().underline()) << link->text().toStdString();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        EXPECT_FALSE(link->font().underline()) << link->text().toStdString();
    }
    // Only the left button follows a link; the right one must leave Files current.
    QTest::mouseClick(files->LNext, Qt::RightButton);
    EXPECT_EQ(group.tabs.currentWidget(), files);
    QTest::mouseClick(files->LNext, Qt::LeftButton);
    EXPECT_EQ(group.tabs.currentWidget(), group.pages[2]);  // over the blank tab
    group.tabs.setCurrentWidget(files);
    QTest::mouseClick(files->LPrev, Qt::LeftButton);
    EXPECT_EQ(group.tabs.currentWidget(), group.pages[0]);
}

TEST(PageContainer, ALinkOverTheTitleIsHidden) {
    QTabWidget tabs;
    // At 300 pixels the title and a link naming the long neighbouring caption can't stand side by
    // side, and the title wins.
    tabs.resize(300, 200);
    tabs.addTab(new QWidget, " ");
    auto* container = new TPageContainer;
    tabs.addTab(container, "Jobs");
    tabs.addTab(new QWidget, "A very long neighbouring tab caption");
    tabs.setCurrentWidget(container);
    tabs.show();
    container->PageLabel->setText("A long page title that fills the line");
    container->PageLabel->adjustSize();
    container->resizeTimer();
    EXPECT_FALSE(container->Next->isVisibleTo(container));
}

TEST(PageContainer, TheStatusBarFollowsTheCurrentAction) {
    TPageContainer container;
    container.QWidget::resize(600, 300);  // the member resize is the link timer
    container.show();
    // With its own timer stopped the status bar moves only when the slot is called here, which
    // makes the block's positions countable.
    container.status_update->stop();
    Core::MReference<MProgressHandler> handler = MProgressHandler::Install();
    container.status_updateTimer();
    EXPECT_FALSE(container.PText->isVisibleTo(&container));
    // The position is read from the class, not from this container; before an action has run it is
    // 1.
    EXPECT_EQ(TPageContainer::BlockPosition(), 1);

    Core::MReference<Core::IProgressAction> action = handler->StartAction("Building Index");
    std::vector<int> positions;
    // Each tick moves the block by 2 from 1: the first gives 3, the 53rd 3 + 2 * 52 = 107, the
    // 54th goes back to 1 and the 55th is at 3 again.
    for (int i = 0; i < 55; ++i) {
        container.status_updateTimer();
        positions.push_back(container.p_action->x());
    }
    EXPECT_TRUE(container.PText->isVisibleTo(&container));
    EXPECT_EQ(container.a_title->text(), QString("Building Index"));
    EXPECT_TRUE(container.PAction->isVisibleTo(&container));
    EXPECT_FALSE(container.PCancel->isVisibleTo(&container));
    EXPECT_EQ(positions.front(), 3);
    EXPECT_EQ(positions[52], 107);
    EXPECT_EQ(positions[53], 1);
    EXPECT_EQ(positions[54], 3);

    // Escape before the action asked IsCancelled does not cancel it.
    QTest::keyClick(&container, Qt::Key_Escape);
    container.status_updateTimer();
    // Asking is what makes the action cancellable, so this check changes its state and must stay
    // after the first Escape and before the hint is expected.
    EXPECT_FALSE(action->IsCancelled());  // now cancellable
    // A reported progress replaces the moving block with the gauge.
    action->SetProgress(40);
    container.status_updateTimer();
    EXPECT_TRUE(container.PProgress->isVisibleTo(&container));
    EXPECT_FALSE(container.PAction->isVisibleTo(&container));
    EXPECT_EQ(container.progress->value(), 40);
    EXPECT_TRUE(container.PCancel->isVisibleTo(&container));
    EXPECT_EQ(container.a_cancel->text(), QString("To Cancel Press ESC"));
    container.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&container));
    QTest::keyClick(&container, Qt::Key_Escape);
    // The key press is followed by a tick before the action is asked again, so the cancelling may
    // take until then to arrive.
    container.status_updateTimer();
    EXPECT_TRUE(action->IsCancelled());

    handler->EndAction(action);
    container.status_updateTimer();
    EXPECT_FALSE(container.PText->isVisibleTo(&container));
    EXPECT_FALSE(container.PProgress->isVisibleTo(&container));
}

}  // namespace
