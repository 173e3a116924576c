// Started with "--status", the editor opens on the backup status page of the
// job that is running: the one whose status file lies in the job folder. The
// real main window docks the real jobs and job status pages.
#include "DockedFrame.h"
#include "JobTestSupport.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "TempFolder.h"
#include "Uitools.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

std::string CurrentJob() {
    if (!Registry()->Exists("backup/current_job")) return {};
    const NodeRef current(Registry()->Get("backup/current_job"));
    return current.IsValid() ? std::string(current->GetName().view()) : std::string();
}

TEST(StatusSwitch, TheEditorOpensOnTheStatusPageOfTheJobWhoseStatusFileLiesInTheJobFolder) {
    // The folder outlives the window, which the process's end shuts.
    static CoreTest::TempFolder folder;
    for (const char* name : {"Daily", "Weekly"})
        CoreTest::WriteFile(folder.Path() + "/" + name + ".xml", JobTest::Saved(JobTest::Job(JobTest::NewList(), name)));
    const std::string status = folder.Path() + "/Weekly.status";
    CoreTest::WriteFile(status, "CurrentTask=Copying\r\nStartTick=1\r\nTimeStamp=50\r\nFilesRead=7\r\n");
    Registry()->SetString("closing", "1");  // saves do not pause
    Registry()->SetString("config/job_dir", folder.Path().c_str());

    const TestScreen::DockedFrame& frame = TestScreen::DockedFrame::Open({"UI/PJobList.so", "UI/PProgressView.so"});
    QWidget* jobs = frame.Page("Backup", "Jobs");
    QWidget* page = frame.Page("Backup", "JobStatus");
    ASSERT_NE(jobs, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return UiCommon::PageIsVisible(page); }, 30000)) << "the status page never showed";
    EXPECT_FALSE(UiCommon::PageIsVisible(jobs));
    EXPECT_EQ(CurrentJob(), "Weekly");

    // The page follows Weekly: its caption names it, and it shows the run's
    // status from Weekly's file, which it then deletes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->windowTitle() == "Run Backup,Backup Job: Weekly"; }, 30000))
        << page->windowTitle().toStdString();
    const QLabel* task = page->findChild<QLabel*>("status_task");
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return task->text() == "Copying"; }, 30000)) << task->text().toStdString();
    EXPECT_EQ(page->findChild<QLabel*>("status_nfiles")->text().toStdString(), "7");
    EXPECT_FALSE(std::filesystem::exists(status));
}

}  // namespace
