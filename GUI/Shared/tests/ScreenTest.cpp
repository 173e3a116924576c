// The modal boxes on a real X server, as a person sees and answers them.
// These cases run only with CW_TEST_SCREEN (the "screen" label).
#include "CWMessageBox.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "PwdDlgForm.h"
#include "TestScreen.h"
#include "Uitools.h"
#include "kit/RunOnMainThread.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Runs act on the modal box once it is shown and painted.
void WhenModalShown(std::function<void(QWidget*)> act) {
    QTimer::singleShot(50, [act] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || !box->isVisible()) return WhenModalShown(act);
        QTest::qWait(300);  // let the server draw it
        act(box);
    });
}

int Count(const QImage& shot, QColor colour) {
    int found = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) found += shot.pixelColor(x, y) == colour;
    return found;
}

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    }
};

TEST_F(Screen, TheQuestionBoxShowsTwoButtonsAndAnswersEnterAndEscape) {
    QImage shot;
    QSize size;
    WhenModalShown([&](QWidget* box) {
        size = box->size();
        shot = TestScreen::Shoot(box, "question_box");
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(UiCommon::cwShowMessage("Do you want to delete the job <b>Daily</b>?"), 1);
    // As wide as designed, as tall as its one line of text needs.
    EXPECT_EQ(size.width(), 329);
    EXPECT_LT(size.height(), 144);
    ASSERT_FALSE(shot.isNull());
    // The box's own background fills most of what the person sees.
    EXPECT_GT(Count(shot, QColor(243, 242, 233)), size.width() * size.height() / 2);

    // A question's own title, then the editor's title again for one without.
    QString title;
    WhenModalShown([&](QWidget* box) {
        title = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(UiCommon::Confirm("Insert the next disc", "Next Volume"));
    EXPECT_EQ(title.toStdString(), "Next Volume");
    WhenModalShown([&](QWidget* box) {
        title = box->windowTitle();
        static_cast<TCWMessage*>(box)->yes->click();
    });
    EXPECT_TRUE(UiCommon::Confirm("Stop the job"));
    EXPECT_EQ(title.toStdString(), "Cairnstow 2.0");
}

TEST_F(Screen, AQuestionStaysWhileAMessageArrives) {
    WhenModalShown([](QWidget* question) {
        UiCommon::cwShowMessage("Saved.");  // a box of its own
        EXPECT_TRUE(question->isVisible());
        QTest::keyClick(question, Qt::Key_Escape);
    });
    EXPECT_EQ(UiCommon::cwShowMessage("Really?"), -1);
}

TEST_F(Screen, AWorkersPasswordPromptShowsOnTheMainThreadWhileItWaits) {
    Core::MReference<Core::IObject> pwd = Core::IObjectRegistry::GetInstance()->Get("restore_pwd");
    pwd->SetValue("reset", "");
    QImage shot;
    WhenModalShown([&](QWidget* box) {
        auto* dialog = static_cast<TPwdDlg*>(box);
        QTest::keyClicks(dialog->pwd, "s3cret");
        QTest::qWait(100);
        shot = TestScreen::Shoot(dialog, "password_prompt");
        QTest::keyClick(dialog->pwd, Qt::Key_Return);
    });
    std::atomic<bool> done{false};
    Core::MString answer;
    std::thread worker([&] {
        answer = pwd->GetValue("last");
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, Core::MString("s3cret"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(Count(shot, QColor(243, 242, 233)), 285 * 147 / 3);
    pwd->SetValue("reset", "");
}

}  // namespace
