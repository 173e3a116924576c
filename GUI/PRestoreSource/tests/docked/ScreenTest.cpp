// The restore-from page docked in the main window on a real X server, as a
// person meets it. These cases run only with CW_TEST_SCREEN (the "screen"
// label).
#include "DockedRestore.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace DockedRestore;

namespace {

class Screen : public DockedRestoreFrom {
protected:
    void SetUp() override {
        if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
        DockedRestoreFrom::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame().Window()));
    }
};

// Types password into the password box once it shows, takes its picture and
// presses OK; counts the boxes answered. Polls, since the box waits modally
// inside the Enter that opened the backup.
void AnswerThePasswordBox(const QString& password, int* answered) {
    QTimer::singleShot(20, [password, answered] {
        QWidget* modal = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "PwdDlg" && window->isVisible()) modal = window;
        if (modal == nullptr) return AnswerThePasswordBox(password, answered);
        auto* field = modal->findChild<QLineEdit*>("pwd");
        QTest::keyClicks(field, password);
        // Kept once the typed password shows as dots in the field.
        const QRect typed = TestScreen::ShotArea(modal, field).adjusted(3, 3, -3, -3);
        const bool drawn = QTest::qWaitFor([&] {
            const QImage shot = TestScreen::Shoot(modal, "restore_password_box");
            int dark = 0;
            for (int y = typed.top(); y <= typed.bottom(); ++y)
                for (int x = typed.left(); x <= typed.right(); ++x) dark += shot.pixelColor(x, y).lightness() < 80;
            return dark > 20;
        }, 2000);
        if (!drawn) ADD_FAILURE() << "the typed password never showed in the box";
        ++*answered;
        QTest::keyClick(field, Qt::Key_Return);
    });
}

}  // namespace

TEST_F(Screen, AnEncryptedBackupAsksForItsPasswordAndTheJobRecordsIt) {
    int answered = 0;
    AnswerThePasswordBox("s3cret word", &answered);
    Enter(Archive("Secret.cwa"));
    const JobNodeRef job = Published("cwa://" + Archive("Secret.cwa"));
    ASSERT_TRUE(job.IsValid()) << TestScreen::ShownMessage();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(ValueOf(job, "Settings/Security/Password"), "s3cret word");
}
