// The status pages as the editor has them, for the docked tests: the real
// plug-in docked twice in the real main window, a job bound through the
// registry, and the files of its run written by the test while a stand-in
// runner (FakeRunner.h) runs.
#pragma once

#include "AcceptingJobsPage.h"
#include "DockedFrame.h"
#include "FakeRunner.h"
#include "JobNode.h"
#include "PageCommands.h"
#include "TempFolder.h"

#include "ObjectRegistry/IObjectRegistry.h"

#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace ProgressTest {

inline Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

inline TestScreen::DockedFrame& Frame() { return TestScreen::DockedFrame::Open({"UI/PProgressView.so"}); }

inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 30000) {
    return QTest::qWaitFor(condition, milliseconds);
}

// The backup status page on screen for the job "Daily", its job and log
// folders the test's own.
class DockedRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder.Path() + "/logs");
        Registry()->SetString("config/job_dir", folder.Path().c_str());
        Registry()->SetString("config/log_dir", (folder.Path() + "/logs").c_str());
        // The scheduler road: the page starts no process of its own.
        Registry()->SetString("config/process/run_as_system", "1");
        Registry()->Set("backup/jobs", Core::MReference<Core::IObject>(jobsPage));
        list = JobNodeRef(new JobNode("job list", NodeRef()));
        job = JobNodeRef(new JobNode("Daily", NodeRef(list)));
        form = Frame().Page("Backup", "JobStatus");
        ASSERT_NE(form, nullptr);
        Registry()->Set("backup/current_job", Core::MReference<Core::IObject>(job));
        ASSERT_TRUE(Frame().Show("Backup", "JobStatus"));
        // The page hears of its job at the frame's next delivery of names,
        // which a loaded machine holds back: a run asked before it does nothing.
        ASSERT_TRUE(WaitFor([&] { return form->windowTitle() == "Run Backup,Backup Job: Daily"; }))
            << form->windowTitle().toStdString();
    }
    void TearDown() override {
        runner.Die();
        Registry()->Set("backup/current_job", Core::MReference<Core::IObject>());
        Registry()->Set("backup/jobs", Core::MReference<Core::IObject>());
    }

    void Command(const char* word) {
        Core::MReference<ICommandable> page(Registry()->Get("backup/jobstatus"));
        page->Command(word);
    }
    // The run started and followed: its first status shown.
    void StartFollowing(const std::string& status) {
        Command("run");
        ASSERT_EQ(jobsPage->saves, 1);
        runner.Start();
        CoreTest::WriteFile(Side(".status"), status);
        ASSERT_TRUE(WaitFor([&] { return !std::filesystem::exists(Side(".status")); }));
    }
    std::string Side(const char* extension) const { return folder.Path() + "/Daily" + extension; }
    void AppendToLog(const std::string& text) const {
        FILE* log = std::fopen((folder.Path() + "/logs/cairnstow.log").c_str(), "ab");
        ASSERT_NE(log, nullptr);
        std::fwrite(text.data(), 1, text.size(), log);
        std::fclose(log);
    }
    QString Label(const char* name) const { return form->findChild<QLabel*>(name)->text(); }
    QTreeView* LogView() const { return form->findChild<QTreeView*>("logview"); }

    CoreTest::TempFolder folder;
    Core::MReference<AcceptingJobsPage> jobsPage{new AcceptingJobsPage};
    JobNodeRef list;
    JobNodeRef job;
    QWidget* form = nullptr;
    FakeRunner runner{folder.Path()};
};

}  // namespace ProgressTest
