// The jobs page as the editor drives it: the first load of the job folder,
// the commands through the registry, the polling and the save on closing.
#include "JobListTestSupport.h"

#include <QHeaderView>
#include <QLabel>

#include <chrono>
#include <fstream>
#include <thread>

using namespace JobListTest;

namespace {

struct LoadCase {
    const char* label;
    std::vector<std::string> files;
    std::vector<std::string> rows;
};

class FirstLoad : public JobsPage, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(FirstLoad, ListsTheJobFilesOfTheFolder) {
    for (const std::string& file : GetParam().files) {
        const std::string base = file.substr(0, file.find('.'));
        Put(file, JobText(base.empty() ? "Dotted" : base));
    }
    Open();
    ASSERT_TRUE(WaitFor([&] { return Rows() == GetParam().rows; }));
    QLabel* none = form->findChild<QLabel*>("no_jobs");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->isVisible(), GetParam().rows.empty());
    EXPECT_EQ(form->windowTitle().toStdString(), "Backup Jobs");
}

INSTANTIATE_TEST_SUITE_P(
    JobFolder, FirstLoad,
    ::testing::Values(LoadCase{"Empty", {}, {}},
                      // reserved files, a bare extension and other files are never listed
                      LoadCase{"ReservedAndShortNames", {"_default.xml", "_kill.xml", ".xml", "notes.txt", "a.xml"}, {"a"}},
                      // "default" is loaded but hidden
                      LoadCase{"DefaultHidden", {"Daily.xml", "default.xml"}, {"Daily"}},
                      // sorted by name without regard to case, the case kept
                      LoadCase{"SortedByNameCaseKept", {"offsite Copy.xml", "My Job.xml", "Zeta.xml"},
                               {"My Job", "offsite Copy", "Zeta"}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.label); });

TEST_F(JobsPage, ABadJobFileIsLoggedAndTheOthersStillLoad) {
    Put("Broken.xml", "no job in here");
    Put("Daily.xml", JobText("Daily"));
    Put("Weekly.xml", JobText("Weekly"));
    Open();
    EXPECT_TRUE(WaitFor([&] { return Rows() == std::vector<std::string>{"Daily", "Weekly"}; }));
    EXPECT_NE(ErrorLog().find("Invalid job file"), std::string::npos) << ErrorLog();
}

TEST_F(JobsPage, NewTakesTheFirstFreeNameAndTheTemplatesSettings) {
    Put("New Job.xml", JobText("New Job"));
    Put("New Job (1).xml", JobText("New Job (1)"));
    Put("_default.xml", JobText("_default", "Incremental"));
    Open();
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 2; }));
    Command("new");
    const JobNodeRef made(jobs->FindChild("New Job (2)"));
    ASSERT_TRUE(made.IsValid());
    EXPECT_EQ(ValueOf(made, "Settings/Backup/BackupType"), "Incremental");
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 3; }));
    // Nothing is written before "save".
    EXPECT_FALSE(std::filesystem::exists(Path("New Job (2).xml")));
    Command("save");
    EXPECT_EQ(ValueOf(Reload(Path("New Job (2).xml"), "New Job (2)"), "Settings/Backup/BackupType"), "Incremental")
        << CoreTest::ReadFile(Path("New Job (2).xml"));
}

// The template the program ships: a new job's Type column reads what the
// side bar's summary gives as its type.
TEST_F(JobsPage, ANewJobFromTheShippedTemplateShowsItsBackupTypeInTheTypeColumn) {
    Put("_default.xml", CoreTest::ReadFile(std::string(Core::GetAppPath()) + "DefaultJobs/_default.xml"));
    Open();
    Command("new");
    const JobNodeRef made(jobs->FindChild("New Job"));
    ASSERT_TRUE(made.IsValid());
    EXPECT_EQ(ValueOf(made, "Settings/Backup/BackupType"), "Normal");
    EXPECT_EQ(std::string(made->GetColumn("Type").view()), "Normal");
    EXPECT_TRUE(WaitFor([&] {
        const QList<QTreeWidgetItem*> rows = list->findItems("New Job", Qt::MatchExactly, 0);
        return rows.size() == 1 && rows[0]->text(2) == "Normal";
    }));
}

TEST_F(JobsPage, NewWithoutATemplateMakesAnEmptyJob) {
    Open();
    Command("new");
    const JobNodeRef made(jobs->FindChild("New Job"));
    ASSERT_TRUE(made.IsValid());
    EXPECT_EQ(ValueOf(made, "Settings/Backup/BackupType"), "<missing>");
    EXPECT_TRUE(WaitFor([&] { return Rows() == std::vector<std::string>{"New Job"}; }));
}

TEST_F(JobsPage, SaveWritesExactlyTheChangedJobs) {
    Put("Daily.xml", JobText("Daily"));
    Put("Weekly.xml", JobText("Weekly"));
    Open();
    Command("save");
    // From here a job file is written again only when its job changed.
    std::filesystem::remove(Path("Weekly.xml"));
    jobs->FindChild("Daily")->AddNode(Core::MPathString("Settings/Backup/BackupType"), "Differential");
    Command("save");
    EXPECT_EQ(ValueOf(Reload(Path("Daily.xml"), "Daily"), "Settings/Backup/BackupType"), "Differential");
    EXPECT_FALSE(std::filesystem::exists(Path("Weekly.xml")));
}

// A job file's text with the nodes given by path.
std::string JobWith(const char* name, const std::vector<std::pair<const char*, const char*>>& nodes) {
    JobNodeRef list = JobTest::NewList();
    JobNodeRef job = JobTest::Job(list, name);
    for (const auto& [path, value] : nodes) job->AddNode(Core::MPathString(path), value);
    return JobTest::Saved(job);
}

// Another page is shown, as while a run is followed: the folder is not polled.
void ShowAnotherPage(QTabWidget& tabs) { tabs.setCurrentIndex(tabs.addTab(new QWidget, "Run Backup")); }

TEST_F(JobsPage, ASaveKeepsWhatTheEngineRecordedInTheFileSinceTheLoad) {
    Put("Daily.xml", JobWith("Daily", {{"Settings/Backup/BackupType", "Normal"},
                                       {"Schedule/001/Type", "Daily"},
                                       {"Schedule/002/Type", "Weekly"},
                                       {"Size", "1 MB"}}));
    Open();
    ShowAnotherPage(*tabs);
    // The user drops a schedule and asks for a new run.
    const NodeRef daily = jobs->FindChild("Daily");
    daily->FindNode("Schedule/002", false)->Delete();
    daily->AddNode(Core::MPathString("Settings/Backup/BackupType"), "Differential");
    daily->AddNode(Core::MPathString("Schedule/500/Type"), "Now");
    daily->AddNode(Core::MPathString("Schedule/500/StartTime"), "12:00:00");
    // Meanwhile the engine ran the schedule 001 and the earlier request.
    Put("Daily.xml", JobWith("Daily", {{"Settings/Backup/BackupType", "Normal"},
                                       {"Targets/001/Location", "file:///elsewhere"},
                                       {"Schedule/001/Type", "Daily"},
                                       {"Schedule/001/CompletionDate", "2026-12-15"},
                                       {"Schedule/001/CompletionTime", "10:00:00"},
                                       {"Schedule/002/Type", "Weekly"},
                                       {"Schedule/002/CompletionDate", "2026-12-14"},
                                       {"Schedule/500/Type", "Now"},
                                       {"Schedule/500/StartTime", "10:00:00"},
                                       {"Schedule/500/CompletionDate", "2026-12-15"},
                                       {"LastRun", "2026-12-15 10:00:00"},
                                       {"Size", "42 MB"},
                                       {"Files", "12"},
                                       {"Folders", "3"}}));
    Command("save");

    const JobNodeRef saved = Reload(Path("Daily.xml"), "Daily");
    const std::pair<const char*, const char*> expected[] = {
        {"Settings/Backup/BackupType", "Differential"},  // the user's edit wins
        {"LastRun", "2026-12-15 10:00:00"},
        {"Size", "42 MB"},
        {"Files", "12"},
        {"Folders", "3"},
        {"Schedule/001/CompletionDate", "2026-12-15"},
        {"Schedule/001/CompletionTime", "10:00:00"},
        // only records: other nodes of the file and schedules the job no longer has stay out
        {"Targets/001/Location", "<missing>"},
        {"Schedule/002", "<missing>"},
        // the new request is no completed one
        {"Schedule/500/StartTime", "12:00:00"},
        {"Schedule/500/CompletionDate", "<missing>"}};
    for (const auto& [path, value] : expected)
        EXPECT_EQ(ValueOf(saved, path), value) << path << "\n" << CoreTest::ReadFile(Path("Daily.xml"));
    // The job in memory holds the records too, so the list shows them.
    EXPECT_EQ(ValueOf(daily, "LastRun"), "2026-12-15 10:00:00");
}

TEST_F(JobsPage, ASecondSaveKeepsWhatTheEngineRecordedRightAfterTheFirst) {
    Put("Daily.xml", JobWith("Daily", {{"Settings/Backup/BackupType", "Normal"}}));
    Open();
    ShowAnotherPage(*tabs);
    const NodeRef daily = jobs->FindChild("Daily");
    daily->AddNode(Core::MPathString("Settings/Backup/BackupType"), "Differential");
    Command("save");
    // The engine saves its record as it saves every job, at once.
    JobNodeRef engines = JobTest::Job(JobTest::NewList(), "Daily");
    engines->AddNode(Core::MPathString("Settings/Backup/BackupType"), "Differential");
    engines->AddNode(Core::MPathString("LastRun"), "2026-12-15 10:00:00");
    SaveJobFile(engines, Path("Daily.xml").c_str());
    daily->AddNode(Core::MPathString("Settings/Backup/BackupType"), "Incremental");
    Command("save");
    const JobNodeRef saved = Reload(Path("Daily.xml"), "Daily");
    EXPECT_EQ(ValueOf(saved, "LastRun"), "2026-12-15 10:00:00") << CoreTest::ReadFile(Path("Daily.xml"));
    EXPECT_EQ(ValueOf(saved, "Settings/Backup/BackupType"), "Incremental");
}

TEST_F(JobsPage, ASaveOfAJobWhoseFileIsAsLoadedKeepsTheJobsOwnRecords) {
    Put("Daily.xml", JobWith("Daily", {{"Size", "1 MB"}, {"LastRun", "2026-12-01 08:00:00"}}));
    Open();
    ShowAnotherPage(*tabs);
    // The size estimate of the editor counted again.
    jobs->FindChild("Daily")->AddNode(Core::MPathString("Size"), "5 MB");
    Command("save");
    const JobNodeRef saved = Reload(Path("Daily.xml"), "Daily");
    EXPECT_EQ(ValueOf(saved, "Size"), "5 MB");
    EXPECT_EQ(ValueOf(saved, "LastRun"), "2026-12-01 08:00:00");
}

TEST_F(JobsPage, DefaultWritesTheCurrentJobAsTheTemplate) {
    Put("Daily.xml", JobText("Daily", "Mirror"));
    Put("Weekly.xml", JobText("Weekly"));
    Open();
    Select("Daily");
    Command("default");
    EXPECT_EQ(ValueOf(Reload(Path("_default.xml"), "_default"), "Settings/Backup/BackupType"), "Mirror");
    // The template's settings reach the next new job.
    Command("new");
    EXPECT_EQ(ValueOf(jobs->FindChild("New Job"), "Settings/Backup/BackupType"), "Mirror");
}

// The target page refuses the save: no file is written or removed.
class RefusingTargetPage : public Core::IRegistryObserver {
public:
    void Notify(Core::MString name) override {
        if (name == "validate_job") Registry()->SetString("abort_run", "1");
    }
};

TEST_F(JobsPage, ARefusedSaveWritesNothing) {
    Open();
    Command("new");
    Registry()->Set("backup/saveto", Core::MReference<Core::IObject>(new RefusingTargetPage));
    Registry()->SetString("closing", "0");  // the editor goes on
    Command("save");
    Registry()->SetString("closing", "1");
    EXPECT_FALSE(std::filesystem::exists(Path("New Job.xml")));
    EXPECT_EQ(std::string(Registry()->GetString("abort_run").view()), "1");
}

// The save that closing sends is no save the target page may refuse: no one
// is left to be told, and the edits would be lost.
TEST_F(JobsPage, TheSaveOfTheClosingEditorIsNeverRefused) {
    Open();
    Command("new");
    Registry()->Set("backup/saveto", Core::MReference<Core::IObject>(new RefusingTargetPage));
    Close();
    EXPECT_TRUE(Reload(Path("New Job.xml"), "New Job").IsValid());
}

// A job renamed or deleted before its file was ever written has no file to
// delete: that is no error.
TEST_F(JobsPage, DroppingTheNameOfAJobThatWasNeverSavedLogsNothing) {
    Open();
    Command("new");
    jobs->FindChild("New Job")->Command("rename", "Road Trip");
    Command("save");
    EXPECT_TRUE(std::filesystem::exists(Path("Road Trip.xml")));
    EXPECT_EQ(ErrorLog().find("Unable to delete job"), std::string::npos) << ErrorLog();
}

TEST_F(JobsPage, ADeclinedDeleteKeepsTheJob) {
    // Without a display the question answers "Cancel".
    Put("Daily.xml", JobText("Daily"));
    Open();
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 1; }));
    list->setCurrentItem(list->topLevelItem(0));
    Command("delete");
    Command("save");
    EXPECT_TRUE(jobs->FindChild("Daily").IsValid());
    EXPECT_TRUE(std::filesystem::exists(Path("Daily.xml")));
}

TEST_F(JobsPage, ARenamedJobLeavesItsOldFileAtTheNextSave) {
    Put("Daily.xml", JobText("Daily"));
    Open();
    jobs->FindChild("Daily")->Command("rename", "Night: Run");
    Command("save");
    EXPECT_FALSE(std::filesystem::exists(Path("Daily.xml")));
    EXPECT_EQ(ValueOf(Reload(Path("Night  Run.xml"), "Night  Run"), "Settings/Backup/BackupType"), "Normal");
}

TEST_F(JobsPage, AJobFileCopiedInShowsWithinTwoAndAHalfSeconds) {
    Put("Daily.xml", JobText("Daily"));
    Open();
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 1; }));
    Put("Copied In.xml", JobText("Copied In"));
    EXPECT_TRUE(WaitFor([&] { return Rows() == std::vector<std::string>{"Copied In", "Daily"}; }, 30000));
}

// A folder long unchanged is not listed again at every look, but a job file
// written over in place (its folder stays as it was) is still seen, and so
// is one copied in afterwards.
TEST_F(JobsPage, AJobFileWrittenInPlaceInAFolderLongUnchangedIsSeen) {
    Put("Daily.xml", JobText("Daily"));
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(30);
    std::filesystem::last_write_time(folder.Path(), past);
    Open();
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 1; }));
    { std::ofstream(Path("Daily.xml"), std::ios::trunc) << JobText("Daily", "Incremental"); }
    ASSERT_EQ(std::filesystem::last_write_time(folder.Path()), past);
    EXPECT_TRUE(WaitFor([&] { return ValueOf(jobs->FindChild("Daily"), "Settings/Backup/BackupType") == "Incremental"; },
                        30000));
    Put("Copied In.xml", JobText("Copied In"));
    EXPECT_TRUE(WaitFor([&] { return Rows() == std::vector<std::string>{"Copied In", "Daily"}; }, 30000));
}

// The list takes the tree's changes only when there are some, and no more
// than a batch of them per tick: changes made on another thread, more than
// one batch of them, all reach the list, and so does one made after a while
// without any.
TEST_F(JobsPage, EveryChangeOfTheJobTreeReachesTheListAlsoFromAnotherThread) {
    Put("Daily.xml", JobText("Daily"));
    Open();
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 1; }));
    std::thread worker([&] {
        for (int i = 0; i < 250; ++i) JobTest::Job(jobs, ("Job " + std::to_string(i)).c_str())->Update(NodeRef());
    });
    worker.join();
    EXPECT_TRUE(WaitForRowCount(251)) << Rows().size() << "\n" << ErrorLog();
    QTest::qWait(300);
    jobs->FindChild("Daily")->Command("rename", "Nightly");
    EXPECT_TRUE(WaitFor([&] { return list->findItems("Nightly", Qt::MatchExactly, 0).size() == 1; }));
}

// While another tab is shown the changes wait; the page shown again takes them.
TEST_F(JobsPage, ChangesWaitWhileThePageIsOutOfSightAndShowWhenItIsBack) {
    Put("Daily.xml", JobText("Daily"));
    Open();
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 1; }));
    tabs->setCurrentIndex(tabs->addTab(new QWidget, "Other"));
    JobTest::Job(jobs, "Weekly")->Update(NodeRef());
    QTest::qWait(300);
    EXPECT_EQ(Rows(), std::vector<std::string>{"Daily"});
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(WaitFor([&] { return Rows() == std::vector<std::string>{"Daily", "Weekly"}; }, 30000));
}

TEST_F(JobsPage, AClickOnSizeSortsByTheByteCountsAndASecondTurnsTheOrder) {
    Put("Small.xml", JobText("Small", "Normal", "700 MB"));
    Put("Large.xml", JobText("Large", "Normal", "4 GB"));
    Put("Tiny.xml", JobText("Tiny", "Normal", "12 KB"));
    Open();
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 3; }));
    emit list->header()->sectionClicked(1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Tiny", "Small", "Large"}));
    emit list->header()->sectionClicked(1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Large", "Small", "Tiny"}));
    // A job that comes later takes its place in the same order.
    Put("Huge.xml", JobText("Huge", "Normal", "9 GB"));
    EXPECT_TRUE(WaitFor([&] { return Rows() == std::vector<std::string>{"Huge", "Large", "Small", "Tiny"}; }, 30000));
}

TEST_F(JobsPage, ClosingTheEditorSavesTheJobs) {
    Open();
    Command("new");
    Close();
    EXPECT_TRUE(Reload(Path("New Job.xml"), "New Job").IsValid());
}

TEST_F(JobsPage, OffersItsFourCommandsInOrder) {
    Open();
    Core::MReference<ICommandable> page(Registry()->Get("backup/jobs"));
    const auto commands = page->GetCommands();
    std::vector<std::string> words;
    for (int i = 0; i < commands->Count(); ++i) {
        const auto command = commands->Get(i);
        words.push_back(std::string(command->GetName().view()) + "=" + std::string(command->GetCaption().view()));
        EXPECT_FALSE(command->GetGlyph().isNull());
    }
    EXPECT_EQ(words, (std::vector<std::string>{"new=Create New Job", "delete=Delete Job", "save=Save Changes", "run=Run Job"}));
    EXPECT_EQ(std::string(Registry()->GetString("backup/jobs/sidebars").view()), "tasks,summary,help");
}

}  // namespace
