// The status pages as the editor drives them: the real "UI/PProgressView.so"
// docked twice, a job bound through the registry, and the files of a run
// written by the test while a process named cwjob runs.
#include "JobNode.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "PageCommands.h"
#include "ProcessList.h"
#include "Platform/NamedLock.h"
#include "Platform/ProcessLauncher.h"
#include "Plugin/IPluginHandler.h"
#include "String/StringList.h"
#include "TempFolder.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

// The jobs page as far as a run needs it: "save" writes nothing and lets it run.
class AcceptingJobsPage : public ICommandable {
public:
    void Command(Core::MString name) override {
        if (name == "save") ++saves;
    }
    Core::MReference<CommandList> GetCommands() override { return {}; }
    int saves = 0;
};

class StatusPage : public ::testing::Test {
protected:
    void SetUp() override {
        Registry()->SetString("config/job_dir", folder.Path().c_str());
        Registry()->SetString("config/process/run_as_system", "0");
        Core::GetPluginHandler()->Load("UI/PProgressView.so");
        jobsPage = Core::MReference<AcceptingJobsPage>(new AcceptingJobsPage);
        Registry()->Set("backup/jobs", Core::MReference<Core::IObject>(jobsPage));
        list = JobNodeRef(new JobNode("job list", NodeRef()));
        job = JobNodeRef(new JobNode("My Job", NodeRef(list)));
        Core::MReference<Core::IPlugin> plugin = Core::GetPluginHandler()->GetPlugins()->Get(Core::MString("JobStatus"));
        ASSERT_TRUE(plugin.IsValid());
        tabs = std::make_unique<QTabWidget>();
        backup = static_cast<QWidget*>(plugin->Create());
        restore = static_cast<QWidget*>(plugin->Create());
        tabs->addTab(backup, "Run Backup");
        tabs->addTab(restore, "Run Restore");
        tabs->resize(600, 400);
        tabs->show();
        Registry()->Set("backup/current_job", Core::MReference<Core::IObject>(job));
        Registry()->Set("flush_updates", Core::MReference<Core::IObject>());
    }
    void TearDown() override {
        tabs.reset();
        for (const char* name : {"backup/jobstatus", "restore/jobstatus", "backup/current_job", "backup/jobs"})
            Registry()->Set(name, Core::MReference<Core::IObject>());
        if (runner.Started() && !runner.IsFinished()) {
            ::kill(runner.Pid(), SIGKILL);
            runner.Wait();
        }
    }

    // A process named cwjob that waits until the test ends it.
    void StartRunner() {
        const std::string program = folder.Path() + "/bin/cwjob";
        std::filesystem::create_directories(folder.Path() + "/bin");
        std::filesystem::copy_file("/bin/sleep", program);
        runner = Core::Platform::ChildProcess::Start({program, "300"});
        ASSERT_TRUE(runner.Started());
    }
    void Command(const char* word) {
        Core::MReference<ICommandable> page(Registry()->Get("backup/jobstatus"));
        page->Command(word);
    }
    std::string Side(const char* extension) const { return folder.Path() + "/My Job" + extension; }
    std::string ActionWritten() const { return Core::StringList::FromText(CoreTest::ReadFile(Side(".action"))).Value("Action"); }
    QString Label(const char* name) const { return backup->findChild<QLabel*>(name)->text(); }
    QPushButton* Button(const char* name) const { return backup->findChild<QPushButton*>(name); }
    template <class Condition>
    bool WaitFor(Condition condition, int milliseconds = 3000) {
        return QTest::qWaitFor(condition, milliseconds);
    }

    CoreTest::TempFolder folder;
    Core::MReference<AcceptingJobsPage> jobsPage;
    JobNodeRef list;
    JobNodeRef job;
    std::unique_ptr<QTabWidget> tabs;
    QWidget* backup = nullptr;
    QWidget* restore = nullptr;
    Core::Platform::ChildProcess runner;
};

TEST_F(StatusPage, TheFirstFormIsTheBackupPageAndTheSecondTheRestorePage) {
    EXPECT_TRUE(Registry()->Get("backup/jobstatus").IsValid());
    EXPECT_TRUE(Registry()->Get("restore/jobstatus").IsValid());
    EXPECT_TRUE(WaitFor([&] { return backup->windowTitle() == "Run Backup,Backup Job: My Job"; }));
    EXPECT_EQ(restore->findChild<QPushButton*>("pauseBackup")->text().toStdString(), "Pause Restore");
}

TEST_F(StatusPage, TheLabelsFollowTheStatusAndPauseAndCancelWriteTheirActions) {
    StartRunner();
    CoreTest::WriteFile(Side(".status"), "CurrentTask=Copying\r\nStartTick=1\r\nTimeStamp=50\r\nFilesRead=12\r\n"
                                         "Progress=40\r\nCurrentFile=/data/a.txt\r\n");
    ASSERT_TRUE(WaitFor([&] { return Label("status_task") == "Copying"; }));
    EXPECT_FALSE(std::filesystem::exists(Side(".status")));  // read, then deleted
    EXPECT_EQ(Label("status_nfiles").toStdString(), "12");
    EXPECT_EQ(Label("status_file").toStdString(), "/data/a.txt");
    EXPECT_EQ(backup->findChild<QProgressBar*>("status_prg")->value(), 40);
    ASSERT_TRUE(WaitFor([&] { return Button("pauseBackup")->isEnabled() && !Button("runBackup")->isEnabled(); }));

    Command("pause");
    EXPECT_EQ(ActionWritten(), "Pause");
    EXPECT_EQ(Button("pauseBackup")->text().toStdString(), "Resume Backup");
    Command("pause");
    EXPECT_EQ(ActionWritten(), "Continue");
    EXPECT_EQ(Button("pauseBackup")->text().toStdString(), "Pause Backup");
    // Without a display the question answers "Cancel": nothing is sent.
    std::filesystem::remove(Side(".action"));
    Command("cancel");
    EXPECT_FALSE(std::filesystem::exists(Side(".action")));
}

TEST_F(StatusPage, ARequestUnansweredOnAScreenlessDisplayStopsTheRun) {
    StartRunner();
    CoreTest::WriteFile(Side(".request"), "Title=Insert Disc\r\nRequest=Insert the next disc.\r\n");
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Side(".action")); }));
    EXPECT_FALSE(std::filesystem::exists(Side(".request")));
    EXPECT_EQ(ActionWritten(), "Stop");
}

TEST_F(StatusPage, ARunnerGoneWithoutALastStatusEndsAsFailed) {
    StartRunner();
    CoreTest::WriteFile(Side(".status"), "CurrentTask=Copying\r\nStartTick=1\r\nTimeStamp=50\r\n");
    ASSERT_TRUE(WaitFor([&] { return Label("status_task") == "Copying"; }));
    ::kill(runner.Pid(), SIGKILL);
    runner.Wait();
    // The page asks for any process of that name: another engineer's or CI's run counts.
    if (Process::IsProcessRunning("cwjob")) GTEST_SKIP() << "a cwjob outside this test runs";
    EXPECT_TRUE(WaitFor([&] { return Label("status_task") == "Failed"; }, 6500));
    EXPECT_TRUE(WaitFor([&] { return Button("runBackup")->isEnabled(); }));
}

TEST_F(StatusPage, ARunThatEndedWithDoneNeverShowsFailed) {
    StartRunner();
    CoreTest::WriteFile(Side(".status"), "CurrentTask=Done\r\nStartTick=1\r\nTimeStamp=50\r\n");
    ASSERT_TRUE(WaitFor([&] { return Label("status_task") == "Done"; }));
    ::kill(runner.Pid(), SIGKILL);
    runner.Wait();
    ASSERT_TRUE(WaitFor([&] { return Button("runBackup")->isEnabled(); }));
    EXPECT_EQ(Label("status_task").toStdString(), "Done");
    EXPECT_EQ(backup->findChild<QProgressBar*>("status_prg")->value(), 100);
}

TEST_F(StatusPage, AStartWhileAnotherJobHoldsTheJobLockIsRefused) {
    Core::Platform::NamedLock lock("Global\\Cairnstow Job Process");
    ASSERT_TRUE(lock.TryAcquire());
    CoreTest::WriteFile(Side(".action"), "Action=Stop\r\n");
    Command("run");
    EXPECT_EQ(jobsPage->saves, 0);
    EXPECT_TRUE(std::filesystem::exists(Side(".action")));  // nothing of the last run cleared
}

TEST_F(StatusPage, TheSchedulerRoadSavesTheRequestAndKeepsNoneInMemory) {
    Registry()->SetString("config/process/run_as_system", "1");
    // What an earlier completion left behind.
    job->AddNode(Core::MPathString("Schedule/500/CompletionDate"), "2026-01-01");
    std::string saved;
    class RecordingJobsPage : public ICommandable {
    public:
        RecordingJobsPage(JobNodeRef job, std::string& out) : job_(std::move(job)), out_(out) {}
        void Command(Core::MString name) override {
            if (name != "save") return;
            const NodeRef args = job_->FindNode("Schedule/500/Args", false);
            const NodeRef done = job_->FindNode("Schedule/500/CompletionDate", false);
            out_ = std::string(args.IsValid() ? args->GetValue().view() : "") + (done.IsValid() ? "+done" : "");
        }
        Core::MReference<CommandList> GetCommands() override { return {}; }

    private:
        JobNodeRef job_;
        std::string& out_;
    };
    Registry()->Set("backup/jobs", Core::MReference<Core::IObject>(new RecordingJobsPage(job, saved)));
    Command("run");
    EXPECT_EQ(saved, "\"My Job.xml\" -r500");
    EXPECT_FALSE(job->FindNode("Schedule/500", false).IsValid());
    EXPECT_EQ(Label("status_task").toStdString(), "Starting Job");
}

}  // namespace
