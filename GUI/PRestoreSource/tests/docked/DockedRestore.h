// What the docked restore pages' tests share: the real restore-from and files
// plug-ins docked in the real main window, a job folder and backups of the
// suite's own, and the backup typed into the page's edit.
#pragma once

#include "BackupFiles.h"
#include "DockedFrame.h"
#include "JobNode.h"
#include "JobTestSupport.h"
#include "ShownPage.h"
#include "TempFolder.h"

#include "ObjectRegistry/IObjectRegistry.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace DockedRestore {

inline Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

inline TestScreen::DockedFrame& Frame() {
    return TestScreen::DockedFrame::Open({"UI/PSourcePicker.so", "UI/PRestoreSource.so"});
}

template <class Condition>
bool WaitFor(Condition condition) {
    return QTest::qWaitFor(condition, 30000);
}

using JobTest::ValueOf;

// The restore job published now; empty without one.
inline JobNodeRef CurrentRestoreJob() {
    if (!Registry()->Exists("restore/current_job")) return JobNodeRef();
    return JobNodeRef(Registry()->Get("restore/current_job"));
}

// The restore-from page on screen, with its backups and job folder.
class DockedRestoreFrom : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        backups = new CoreTest::TempFolder;
        RestoreTest::MakeBackup(Archive("Daily.cwa"));
        RestoreTest::MakeBackup(Archive("Weekly.cwa"));
        RestoreTest::MakeBackup(Archive("Secret.cwa"), "s3cret word");
        Registry()->SetString("config/job_dir", (backups->Path() + "/Jobs").c_str());
    }
    static void TearDownTestSuite() { delete backups; }
    void SetUp() override {
        ASSERT_NE(form, nullptr);
        TestScreen::CloseMessages();
        ASSERT_TRUE(Frame().Show("Restore", "RestoreFrom"));
    }
    void TearDown() override { TestScreen::CloseMessages(); }

    static std::string Archive(const char* name) { return backups->Path() + "/" + name; }

    // Types name into the edit and presses Enter, as a person does.
    void Enter(const std::string& name) {
        auto* edit = form->findChild<QLineEdit*>("File");
        edit->window()->activateWindow();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(name));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Waits until the page has published a restore job from url.
    static JobNodeRef Published(const std::string& url) {
        JobNodeRef job;
        WaitFor([&] {
            job = CurrentRestoreJob();
            return ValueOf(job, "From") == url;
        });
        return job;
    }

    static inline CoreTest::TempFolder* backups = nullptr;
    QWidget* form = Frame().Page("Restore", "RestoreFrom");
};

}  // namespace DockedRestore
