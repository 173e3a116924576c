// The status pages as the editor drives them: the real "UI/PProgressView.so"
// docked twice, a job bound through the registry, and the files of a run
// written by the test while a process named cwjob runs.
#include "AcceptingJobsPage.h"
#include "FakeRunner.h"
#include "JobNode.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "PageCommands.h"
#include "Platform/NamedLock.h"
#include "Plugin/IPluginHandler.h"
#include "ShownPage.h"
#include "String/StringList.h"
#include "TempFolder.h"

#include <QLabel>
#include <QProgressBar>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QHeaderView>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <tuple>

namespace {

// The test and the pages meet in this registry: settings, jobs and the pages themselves are passed
// by name. It outlives a single test, so whatever a test sets there stays until it is overwritten
// or cleared.
Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

// Docks a backup and a restore form for a fresh job folder. The tests then play the engine: they
// write status, request and log files, and wait for the forms to react.
class StatusPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The pages look here for the files named after the job, such as "My Job.status", and in
        // the folder below for the log.
        Registry()->SetString("config/job_dir", folder.Path().c_str());
        std::filesystem::create_directories(folder.Path() + "/logs");
        Registry()->SetString("config/log_dir", (folder.Path() + "/logs").c_str());
        // Run() turns this to "1" and TearDown leaves it so; setting it here gives the next test
        // its plain start again.
        Registry()->SetString("config/process/run_as_system", "0");
        Core::GetPluginHandler()->Load("UI/PProgressView.so");
        // One object stands for the jobs page of both backup and restore, so saves counts the
        // requests of the two together.
        jobsPage = Core::MReference<AcceptingJobsPage>(new AcceptingJobsPage);
        Registry()->Set("backup/jobs", Core::MReference<Core::IObject>(jobsPage));
        Registry()->Set("restore/restorefrom", Core::MReference<Core::IObject>(jobsPage));
        list = JobNodeRef(new JobNode("job list", NodeRef()));
        job = JobNodeRef(new JobNode("My Job", NodeRef(list)));
        Core::MReference<Core::IPlugin> plugin = Core::GetPluginHandler()->GetPlugins()->Get(Core::MString("JobStatus"));
        ASSERT_TRUE(plugin.IsValid());
        tabs = std::make_unique<QTabWidget>();
        // The order of the two Create calls decides the roles: the first form registers as the
        // backup page, the second as the restore page.
        backup = static_cast<QWidget*>(plugin->Create());
        restore = static_cast<QWidget*>(plugin->Create());
        // addTab makes the tab widget the parent of the form, so deleting tabs deletes both forms
        // as well.
        tabs->addTab(backup, "Run Backup");
        tabs->addTab(restore, "Run Restore");
        tabs->resize(600, 400);
        // The tests ask labels for isVisible, which is false as long as the window around them is
        // not shown.
        tabs->show();
        Registry()->Set("backup/current_job", Core::MReference<Core::IObject>(job));
        // Stands for the main window's flush, which passes the new current job on to the page once
        // the first seconds of the process are over.
        Registry()->Set("flush_updates", Core::MReference<Core::IObject>());
    }
    // The forms go while their registry entries are still there, and backup and restore dangle
    // from then on. Die may be called for a runner that was not started: it finds no process and
    // no lock to let go.
    void TearDown() override {
        TestScreen::CloseMessages();
        tabs.reset();
        for (const char* name : {"backup/jobstatus", "restore/jobstatus", "backup/current_job", "restore/current_job",
                                 "backup/jobs", "restore/restorefrom"})
            Registry()->Set(name, Core::MReference<Core::IObject>());
        runner.Die();
    }

    void StartRunner() { runner.Start(); }
    // Reaches the page through its registry name, without a click on its buttons. The page must be
    // registered under that name.
    void Command(const char* word, const char* page = "backup/jobstatus") {
        Core::MReference<ICommandable> commandable(Registry()->Get(page));
        commandable->Command(word);
    }
    // A run started on the scheduler road, where the page itself starts no process.
    void Run(const char* page = "backup/jobstatus") {
        // Must come before StartRunner, or after the runner's Die: the page refuses a run while
        // the job lock is held, and the fake runner holds it from its start.
        Registry()->SetString("config/process/run_as_system", "1");
        Command("run", page);
    }
    void AppendToLog(const std::string& text) const {
        // Appending keeps the earlier lines, so the page sees the log grow as in a real run.
        // Binary mode leaves the line ends as given.
        FILE* log = std::fopen((folder.Path() + "/logs/cairnstow.log").c_str(), "ab");
        ASSERT_NE(log, nullptr);
        std::fwrite(text.data(), 1, text.size(), log);
        std::fclose(log);
    }
    static QTreeView* LogView(const QWidget* form) { return form->findChild<QTreeView*>("logview"); }
    static int Rows(const QTreeView* view) { return view->model()->rowCount(); }
    // The texts of a row of the log view, by its columns.
    static std::vector<std::string> Texts(const QTreeView* view, int row) {
        std::vector<std::string> texts;
        for (int column = 0; column < view->model()->columnCount(); ++column)
            texts.push_back(view->model()->index(row, column).data().toString().toStdString());
        return texts;
    }
    // Fits the job "My Job" alone; a test with another job has to build its path itself.
    std::string Side(const char* extension) const { return folder.Path() + "/My Job" + extension; }
    std::string ActionWritten() const { return Core::StringList::FromText(CoreTest::ReadFile(Side(".action"))).Value("Action"); }
    // Looks in the backup form. The restore form has labels of the same names, which tests must
    // fetch from restore.
    QString Label(const char* name) const { return backup->findChild<QLabel*>(name)->text(); }
    QPushButton* Button(const char* name) const { return backup->findChild<QPushButton*>(name); }
    template <class Condition>
    bool WaitFor(Condition condition, int milliseconds = 30000) {
        // Runs the event loop between checks, so the page can go on with its work, and returns as
        // soon as the condition holds. The time is an upper limit, after which the result is
        // false.
        return QTest::qWaitFor(condition, milliseconds);
    }

    CoreTest::TempFolder folder;
    Core::MReference<AcceptingJobsPage> jobsPage;
    JobNodeRef list;
    JobNodeRef job;
    std::unique_ptr<QTabWidget> tabs;
    QWidget* backup = nullptr;
    QWidget* restore = nullptr;
    ProgressTest::FakeRunner runner{folder.Path()};
};

TEST_F(StatusPage, TheFirstFormIsTheBackupPageAndTheSecondTheRestorePage) {
    EXPECT_TRUE(Registry()->Get("backup/jobstatus").IsValid());
    EXPECT_TRUE(Registry()->Get("restore/jobstatus").IsValid());
    EXPECT_TRUE(WaitFor([&] { return backup->windowTitle() == "Run Backup,Backup Job: My Job"; }));
    // The object names are the same on both forms, "pauseBackup" on the restore page too; the text
    // is what differs.
    EXPECT_EQ(restore->findChild<QPushButton*>("pauseBackup")->text().toStdString(), "Pause Restore");
    // Every text of the restore page reads restore: its groups too.
    for (const auto& [name, backupText, restoreText] :
         {std::tuple{"status", " Backup Status ", " Restore Status "}, {"log", " Backup Log ", " Restore Log "}}) {
        EXPECT_EQ(backup->findChild<QGroupBox*>(name)->title().toStdString(), backupText);
        EXPECT_EQ(restore->findChild<QGroupBox*>(name)->title().toStdString(), restoreText);
    }
    // With no run followed the gauge is hidden and its panel's caption shows.
    EXPECT_TRUE(backup->findChild<QProgressBar*>("status_prg")->isHidden());
    // The caption is looked up by type inside its panel, so it must stay the first label found
    // there.
    const auto* caption = backup->findChild<QWidget*>("Panel11")->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text().toStdString(), "No Job Running");
    EXPECT_FALSE(caption->isHidden());
}

TEST_F(StatusPage, TheLabelsFollowTheStatusAndPauseAndCancelWriteTheirActions) {
    StartRunner();
    // A TimeStamp of 50 counts as an early tick, which makes the record fresh whatever the
    // machine's tick count is. BytesWritten is read because BytesRead before it is a number, and
    // 3072 bytes give "3 KB".
    CoreTest::WriteFile(Side(".status"), "CurrentTask=Copying\r\nStartTick=1\r\nTimeStamp=50\r\nFilesRead=12\r\n"
                                         "Progress=40\r\nCurrentFile=/data/a.txt\r\nBytesRead=8192\r\n"
                                         "BytesWritten=3072\r\n");
    ASSERT_TRUE(WaitFor([&] { return Label("status_task") == "Copying"; }));
    EXPECT_FALSE(std::filesystem::exists(Side(".status")));  // read, then deleted
    EXPECT_EQ(Label("status_nfiles").toStdString(), "12");
    EXPECT_EQ(Label("status_file").toStdString(), "/data/a.txt");
    // Written, but in rows kept out of sight.
    EXPECT_EQ(Label("status_bytes_written").toStdString(), "3 KB");
    // The rate depends on the real tick count at the time of the look, so the test can fix just
    // its unit.
    EXPECT_TRUE(Label("status_files_per_sec").endsWith("/s"));
    for (const char* hidden : {"status_bytes_written", "status_files_per_sec"})
        EXPECT_FALSE(backup->findChild<QLabel*>(hidden)->isVisible()) << hidden;
    // This label's being visible shows that the form is on screen, and so that the two above are
    // hidden for themselves and not with their page.
    EXPECT_TRUE(backup->findChild<QLabel*>("status_bytes_read")->isVisible());
    EXPECT_EQ(backup->findChild<QProgressBar*>("status_prg")->value(), 40);
    // Awaited apart from the labels, since the buttons may follow the run a little later.
    ASSERT_TRUE(WaitFor([&] { return Button("pauseBackup")->isEnabled() && !Button("runBackup")->isEnabled(); }));

    // The same word toggles: the first sends "Pause", the second "Continue". The fake runner
    // answers nothing, so the button's text has to change with the command and not with a status
    // from the engine.
    Command("pause");
    EXPECT_EQ(ActionWritten(), "Pause");
    EXPECT_EQ(Button("pauseBackup")->text().toStdString(), "Resume Backup");
    Command("pause");
    EXPECT_EQ(ActionWritten(), "Continue");
    EXPECT_EQ(Button("pauseBackup")->text().toStdString(), "Pause Backup");
    // Without a display the question answers "Cancel": nothing is sent.
    std::filesystem::remove(Side(".action"));
    // The file left by "Continue" had to go first, or the check below would find it and take it
    // for an answer to this command.
    Command("cancel");
    EXPECT_FALSE(std::filesystem::exists(Side(".action")));
}

TEST_F(StatusPage, ARequestUnansweredOnAScreenlessDisplayStopsTheRun) {
    StartRunner();
    // A request is the engine's question to the user, and its answer goes back through the action
    // file. With nobody to ask, the page has to send "Stop" so that the run does not wait for
    // ever.
    CoreTest::WriteFile(Side(".request"), "Title=Insert Disc\r\nRequest=Insert the next disc.\r\n");
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Side(".action")); }));
    EXPECT_FALSE(std::filesystem::exists(Side(".request")));
    EXPECT_EQ(ActionWritten(), "Stop");
}

TEST_F(StatusPage, ARunnerGoneWithoutALastStatusEndsAsFailed) {
    StartRunner();
    CoreTest::WriteFile(Side(".status"), "CurrentTask=Copying\r\nStartTick=1\r\nTimeStamp=50\r\n");
    // The page must have taken up the run before the runner dies, or there would be no followed
    // run to end as failed.
    ASSERT_TRUE(WaitFor([&] { return Label("status_task") == "Copying"; }));
    // Process and lock go together, and the last status read was "Copying", not an end. That
    // leaves the page to conclude the failure by itself.
    runner.Die();
    EXPECT_TRUE(WaitFor([&] { return Label("status_task") == "Failed"; }, 30000));
    EXPECT_TRUE(WaitFor([&] { return Button("runBackup")->isEnabled(); }));
}

TEST_F(StatusPage, ARunThatEndedWithDoneNeverShowsFailed) {
    StartRunner();
    CoreTest::WriteFile(Side(".status"), "CurrentTask=Done\r\nStartTick=1\r\nTimeStamp=50\r\n");
    ASSERT_TRUE(WaitFor([&] { return Label("status_task") == "Done"; }));
    runner.Die();
    // The button coming back marks the end of the run for the page. Looking at the label earlier
    // could miss a "Failed" written late.
    ASSERT_TRUE(WaitFor([&] { return Button("runBackup")->isEnabled(); }));
    EXPECT_EQ(Label("status_task").toStdString(), "Done");
    // The record has no Progress; "Done" alone fills the gauge.
    EXPECT_EQ(backup->findChild<QProgressBar*>("status_prg")->value(), 100);
}

TEST_F(StatusPage, AStartWhileAnotherJobHoldsTheJobLockIsRefused) {
    // No cwjob process runs here: the held lock is enough for the refusal.
    Core::Platform::NamedLock lock(ProgressTest::kJobLock);
    ASSERT_TRUE(lock.TryAcquire());
    CoreTest::WriteFile(Side(".action"), "Action=Stop\r\n");
    Command("run");
    // The refusal has to come before the jobs are saved as well as before the old files are
    // cleared.
    EXPECT_EQ(jobsPage->saves, 0);
    EXPECT_TRUE(std::filesystem::exists(Side(".action")));  // nothing of the last run cleared
    // The message is compared whole, so the page's wording and this text have to change together.
    EXPECT_EQ(TestScreen::ShownMessage(),
              "The backup job cannot be run becuase there is another job running. Please wait until the other job "
              "finishes and run this job again.");
}

TEST_F(StatusPage, TheLogViewShowsTheRunsLinesAndAnErrorShowsTheFailure) {
    // Written before the run starts, so it lies behind the point from which the page reads the
    // log. Were it shown, the count of one row below would fail.
    AppendToLog("2024-01-01 09:00:00,My Job,BACKUP ERROR(900): from an earlier run\n");
    Run();
    ASSERT_EQ(jobsPage->saves, 1);
    StartRunner();
    CoreTest::WriteFile(Side(".status"), "CurrentTask=Copying\r\nStartTick=1\r\nTimeStamp=50\r\n");
    ASSERT_TRUE(WaitFor([&] { return Label("status_task") == "Copying"; }));
    // One of these four lines belongs in the view: the first is a separator, the third names
    // another job and the fourth is of the restore kind. "my job" still matches "My Job", as
    // letter case does not count.
    AppendToLog("____________________\n"
                "2024-01-01 10:00:00,my job,BACKUP ERROR(907): 12345678,Error: disk full\n"
                "2024-01-01 10:00:01,Other Job,BACKUP ERROR(908): not this job\n"
                "2024-01-01 10:00:02,My Job,RESTORE STATUS(100): not this page\n");
    QTreeView* view = LogView(backup);
    ASSERT_TRUE(WaitFor([&] { return Rows(view) == 1; }));
    // The id and "Error: " are gone from the message, with its leading blank kept, and the job
    // appears as the log spells it.
    EXPECT_EQ(Texts(view, 0), (std::vector<std::string>{"Error", "907", "my job", " disk full", "2024-01-01 10:00:00"}));
    EXPECT_FALSE(view->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    std::vector<std::string> headers;
    for (int column = 0; column < 5; ++column)
        headers.push_back(view->model()->headerData(column, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(headers, (std::vector<std::string>{"Type", "ID", "Job", "Message", "Time"}));

    // The next status brings the failure to the front.
    Registry()->SetString("goto_page", "");
    // The first status file was read and deleted, so this is a new one for the page to find. Its
    // TimeStamp of 60 is again an early tick and therefore fresh.
    CoreTest::WriteFile(Side(".status"), "CurrentTask=Copying\r\nStartTick=1\r\nTimeStamp=60\r\n");
    ASSERT_TRUE(WaitFor([&] { return !TestScreen::ShownMessage().empty(); }));
    EXPECT_EQ(TestScreen::ShownMessage(),
              "The backup has failed. Please check the log messages to identify the cause of the problem.");
    EXPECT_TRUE(backup->findChild<QLabel*>("status_task")->font().bold());
    // Just the end is compared: the page's own name after the bar. What stands before the bar is
    // left open.
    EXPECT_TRUE(std::string(Registry()->GetString("goto_page").view()).ends_with("|backup/jobstatus"));

    // A click on the row, or a typed key, tells the help bar about its type.
    const QModelIndex first = view->model()->index(0, 0);
    view->setCurrentIndex(first);
    // Mouse events of an item view go to its viewport, and visualRect gives its place in the
    // viewport's coordinates. The key below goes to the view itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    EXPECT_EQ(std::string(Registry()->GetString("backup/jobstatus/current_control").view()), "Error_Error");
    // Emptied so that the next check sees what the key wrote and not what the click left.
    Registry()->SetString("backup/jobstatus/current_control", "");
    QTest::keyClick(view, Qt::Key_A);
    EXPECT_EQ(std::string(Registry()->GetString("backup/jobstatus/current_control").view()), "Error_Error");

    // The next run starts with an empty view and a black task.
    runner.Die();
    // The lock had to be freed first, or this run would be refused and the old rows would stay.
    // The rows are checked without waiting, so the command itself must clear them.
    Run();
    EXPECT_EQ(Rows(view), 0);
    EXPECT_FALSE(backup->findChild<QLabel*>("status_task")->font().bold());
}

// Rows go in by their type, the last first, those of one type in the order
// they came; a click on a column's header sorts by that column.
TEST_F(StatusPage, TheLogViewKeepsItsRowsInTheOrderItsHeaderShows) {
    Run();
    StartRunner();
    CoreTest::WriteFile(Side(".status"), "CurrentTask=Copying\r\nStartTick=1\r\nTimeStamp=50\r\n");
    ASSERT_TRUE(WaitFor([&] { return Label("status_task") == "Copying"; }));
    QTreeView* view = LogView(backup);
    AppendToLog("2024-01-01 10:00:01,My Job,BACKUP STATUS(3): a\n"
                "2024-01-01 10:00:02,My Job,BACKUP ERROR(1): b\n"
                "2024-01-01 10:00:03,My Job,BACKUP STATUS(5): c\n");
    // The second batch is held back until the first is in, so that its lines have to be sorted in
    // among rows already shown.
    ASSERT_TRUE(WaitFor([&] { return Rows(view) == 3; }));
    AppendToLog("2024-01-01 10:00:04,My Job,BACKUP WARNING(2): d\n"
                "2024-01-01 10:00:05,My Job,BACKUP STATUS(4): e\n"
                "2024-01-01 10:00:06,My Job,BACKUP ERROR(6): f\n");
    ASSERT_TRUE(WaitFor([&] { return Rows(view) == 6; }));
    // Adds a blank after each text. Messages begin with a blank of their own, which gives the
    // double blanks in the expected string.
    const auto column = [&](int at) {
        std::string texts;
        for (int row = 0; row < Rows(view); ++row) texts += Texts(view, row)[static_cast<size_t>(at)] + " ";
        return texts;
    };
    // Types run backwards, Warning, Status, Error. So "d" comes before the earlier rows, "e" joins
    // the Status rows after "c", and "f" follows "b".
    EXPECT_EQ(column(3), " d  a  c  e  b  f ");
    view->setCurrentIndex(view->model()->index(0, 0));  // the row "d"
    QTest::mouseClick(view->header()->viewport(), Qt::LeftButton, {},
                      QPoint(view->header()->sectionViewportPosition(1) + 5, view->header()->height() / 2));
    // The direction a first click gives is read from the header, not assumed; the test asks that
    // the rows agree with the arrow shown.
    const Qt::SortOrder order = view->header()->sortIndicatorOrder();
    EXPECT_EQ(view->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(column(1), order == Qt::AscendingOrder ? "1 2 3 4 5 6 " : "6 5 4 3 2 1 ");
    // "d" has the id 2, so it moves from row 0 to row 1 when ascending or to row 4 when
    // descending, and the current index must move along.
    EXPECT_EQ(Texts(view, view->currentIndex().row())[3], " d");  // the current row moved with its row
}

TEST_F(StatusPage, TheRestorePageIgnoresBackupLines) {
    // The files of this run take their name from the job, hence "_restore.status" below and
    // "_restore" in the log lines.
    const JobNodeRef restoreJob(new JobNode("_restore", NodeRef(list)));
    restoreJob->AddNode(Core::MPathString("From"), "cwa:///backups/Weekly.cwa");
    Registry()->Set("restore/current_job", Core::MReference<Core::IObject>(restoreJob));
    // Told to the page at once only in the first seconds of the process;
    // later the main window's flush does it, here the test's.
    Registry()->Set("flush_updates", Core::MReference<Core::IObject>());
    tabs->setCurrentWidget(restore);
    Run("restore/jobstatus");
    StartRunner();
    CoreTest::WriteFile(folder.Path() + "/_restore.status", "CurrentTask=Restoring\r\nStartTick=1\r\nTimeStamp=50\r\n");
    ASSERT_TRUE(WaitFor([&] { return restore->findChild<QLabel*>("status_task")->text() == "Restoring"; }));
    // Both lines name the same job, so the kind alone tells them apart. The backup line comes
    // first: once the restore row shows, the other has been passed over.
    AppendToLog("2024-01-01 10:00:00,_restore,BACKUP ERROR(907): not a restore line\n"
                "2024-01-01 10:00:01,_restore,RESTORE STATUS(200): Restore Started\n");
    QTreeView* view = LogView(restore);
    ASSERT_TRUE(WaitFor([&] { return Rows(view) == 1; }));
    EXPECT_EQ(Texts(view, 0)[0], "Status");
    EXPECT_EQ(Texts(view, 0)[3], " Restore Started");
    // The skipped error must not mark the restore as failed either.
    EXPECT_EQ(restore->findChild<QLabel*>("status_task")->font().bold(), false);
    EXPECT_EQ(Rows(LogView(backup)), 0);
}

TEST_F(StatusPage, TheSchedulerRoadSavesTheRequestAndKeepsNoneInMemory) {
    Registry()->SetString("config/process/run_as_system", "1");
    // What an earlier completion left behind.
    job->AddNode(Core::MPathString("Schedule/500/CompletionDate"), "2026-01-01");
    std::string saved;
    // Notes what the job holds at the moment of "save", because the page takes the schedule out
    // again before the command returns. out_ refers to a local of the test, so it is good only
    // while the test's body runs.
    class RecordingJobsPage : public ICommandable {
    public:
        RecordingJobsPage(JobNodeRef job, std::string& out) : job_(std::move(job)), out_(out) {}
        void Command(Core::MString name) override {
            if (name != "save") return;
            const NodeRef args = job_->FindNode("Schedule/500/Args", false);
            const NodeRef done = job_->FindNode("Schedule/500/CompletionDate", false);
            // The arguments come first, with "+done" behind them if a completion date is still
            // there; without arguments that part is empty.
            out_ = std::string(args.IsValid() ? args->GetValue().view() : "") + (done.IsValid() ? "+done" : "");
        }
        Core::MReference<CommandList> GetCommands() override { return {}; }

    private:
        JobNodeRef job_;
        std::string& out_;
    };
    Registry()->Set("backup/jobs", Core::MReference<Core::IObject>(new RecordingJobsPage(job, saved)));
    Command("run");
    // No "+done" at the end: the old completion date was removed before the save, not after it.
    EXPECT_EQ(saved, "\"My Job.xml\" -r500");
    // The whole entry is gone from the job in memory, so a later save would not carry the request
    // again.
    EXPECT_FALSE(job->FindNode("Schedule/500", false).IsValid());
    EXPECT_EQ(Label("status_task").toStdString(), "Starting Job");
}

}  // namespace
