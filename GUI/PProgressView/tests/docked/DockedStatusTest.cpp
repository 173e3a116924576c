// The status pages docked in the real main window, driven through the
// registry, the side bar and the pages' widgets.
#include "DockedRun.h"

#include "String/StringList.h"

#include <QProgressBar>
#include <QPushButton>

using namespace ProgressTest;

namespace {

// The side bar's task row with caption on screen.
QLabel* Task(const QWidget* window, const char* caption) {
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text() == caption && label->isVisible() && label->objectName().contains('_')) return label;
    return nullptr;
}

class DockedStatusPage : public DockedRun {};

TEST_F(DockedStatusPage, TheFrameDocksABackupAndARestorePage) {
    QWidget* restore = Frame().Page("Restore", "JobStatus");
    ASSERT_NE(restore, nullptr);
    EXPECT_NE(restore, form);
    EXPECT_TRUE(Registry()->Get("backup/jobstatus").IsValid());
    EXPECT_TRUE(Registry()->Get("restore/jobstatus").IsValid());
    EXPECT_EQ(restore->findChild<QPushButton*>("pauseBackup")->text().toStdString(), "Pause Restore");
    EXPECT_TRUE(WaitFor([&] { return form->windowTitle() == "Run Backup,Backup Job: Daily"; }));
}

TEST_F(DockedStatusPage, TheSideBarsTasksRunPauseAndResumeTheRun) {
    QWidget* window = Frame().Window();
    QLabel* runTask = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (runTask = Task(window, "Run Job")) != nullptr; }));
    CoreTest::WriteFile(Side(".action"), "Action=Stop\r\n");  // left by an earlier run
    QTest::mouseClick(runTask, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return jobsPage->saves == 1; }));
    EXPECT_EQ(Label("status_task").toStdString(), "Starting Job");
    EXPECT_FALSE(std::filesystem::exists(Side(".action")));

    runner.Start();
    CoreTest::WriteFile(Side(".status"), "CurrentTask=Copying\r\nStartTick=1\r\nTimeStamp=50\r\nProgress=40\r\n");
    ASSERT_TRUE(WaitFor([&] { return Label("status_task") == "Copying"; }));
    auto* pause = form->findChild<QPushButton*>("pauseBackup");
    ASSERT_TRUE(WaitFor([&] { return pause->isEnabled(); }));
    const auto action = [&] { return Core::StringList::FromText(CoreTest::ReadFile(Side(".action"))).Value("Action"); };
    QTest::mouseClick(Task(window, "Pause/Continue Job"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return pause->text() == "Resume Backup"; }));
    EXPECT_EQ(action(), "Pause");
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_EQ(pause->text().toStdString(), "Pause Backup");
    EXPECT_EQ(action(), "Continue");
}

// The runner of the page's job counts, not any process of that name: other
// processes named cwjob run while this one dies.
TEST_F(DockedStatusPage, ARunnerGoneWithoutALastStatusIsFailedWithinFiveSeconds) {
    StartFollowing("CurrentTask=Copying\r\nStartTick=1\r\nTimeStamp=50\r\n");
    auto bystander = Core::Platform::ChildProcess::Start({folder.Path() + "/bin/cwjob", "300"});
    ASSERT_TRUE(bystander.Started());
    runner.Die();
    EXPECT_TRUE(WaitFor([&] { return Label("status_task") == "Failed"; }, 5500));
    EXPECT_TRUE(WaitFor([&] { return form->findChild<QPushButton*>("runBackup")->isEnabled(); }));
    EXPECT_EQ(Label("status_time_left").toStdString(), "00:00:00");
    ::kill(bystander.Pid(), SIGKILL);
    bystander.Wait();
}

// A status that an engine killed mid-run left behind, found by the page
// later (written before the page was loaded): with an engine running it
// may be that engine's and says nothing; with none it is a failed run.
TEST_F(DockedStatusPage, AStatusLeftByAKilledEngineShowsAsFailed) {
    const std::string left = "CurrentTask=Copying Files\r\nStartTick=1\r\nTimeStamp=100\r\n";
    runner.Start();
    CoreTest::WriteFile(Side(".status"), left);
    ASSERT_TRUE(WaitFor([&] { return !std::filesystem::exists(Side(".status")); }));
    EXPECT_NE(Label("status_task").toStdString(), "Failed");
    runner.Die();
    CoreTest::WriteFile(Side(".status"), left);
    EXPECT_TRUE(WaitFor([&] { return Label("status_task") == "Failed"; }));
    EXPECT_EQ(Label("status_time_left").toStdString(), "00:00:00");
}

}  // namespace
