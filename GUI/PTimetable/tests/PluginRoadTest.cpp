// The page as the editor gets it: the real "UI/PTimetable.so" through the
// plug-in handler, a jobs page that saves with SaveJobFile, and the job files
// read back as the scheduler reads them.
#include "JobFile.h"
#include "JobTestSupport.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "PageCommands.h"
#include "Plugin/IPluginHandler.h"
#include "TempFolder.h"
#include "TimetableTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace TimetableTest;

namespace {

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

// The jobs page: its save asks the schedule page to refresh the jobs, then
// writes each job to "<name>.xml" in its folder.
class FileSavingJobsPage : public ICommandable {
public:
    explicit FileSavingJobsPage(std::string folder) : folder_(std::move(folder)) {}
    // The notice goes out before the loop, so the job nodes already carry their new arguments when
    // they are written. The schedule page has to be filed under "backup/schedule" by then, because
    // it is looked up anew at each save.
    void Command(Core::MString name) override {
        if (name != "save") return;
        Core::MReference<Core::IRegistryObserver> schedule(Registry()->Get("backup/schedule"));
        schedule->Notify("saving_jobs");
        JobNodeRef list(Registry()->Get("backup/job_list"));
        for (int i = 0; i < list->GetChildCount(); ++i) {
            JobNodeRef job(list->GetChild(i));
            // The file takes the name the node has at this moment: a job renamed from "Offsite" to
            // "Remote" is written to "Remote.xml".
            SaveJobFile(job, (folder_ + "/" + std::string(job->GetName().view()) + ".xml").c_str());
        }
    }
    Core::MReference<CommandList> GetCommands() override { return {}; }

private:
    std::string folder_;
};

// The job file of name read back into a list of its own.
JobNodeRef Reload(const std::string& folder, const std::string& name) {
    // A fresh list keeps the live job nodes out of the comparison: whatever the tests find in it
    // came from the file.
    JobNodeRef list = JobTest::NewList();
    JobTest::Load(list, CoreTest::ReadFile(folder + "/" + name + ".xml"), name.c_str());
    return JobNodeRef(list->FindChild(name.c_str()));
}

// Each test gets a folder of its own, two jobs and a form made by the plug-in. The order in SetUp
// matters: the library is loaded before its plug-in is looked up, and the jobs page is filed
// before a test can save.
class PluginRoad : public ::testing::Test {
protected:
    void SetUp() override {
        Registry()->SetString("closing", "1");  // saves do not pause
        Core::GetPluginHandler()->Load("UI/PTimetable.so");
        Core::MReference<Core::IPlugin> plugin = Core::GetPluginHandler()->GetPlugins()->Get(Core::MString("Schedule"));
        ASSERT_TRUE(plugin.IsValid());
        // The interface name is the only check that stands before the unchecked static_cast of
        // what Create returns.
        ASSERT_EQ(std::string(plugin->GetInterfaceName().view()), "QWidget");
        jobsPage = Core::MReference<FileSavingJobsPage>(new FileSavingJobsPage(folder.Path()));
        Registry()->Set("backup/jobs", Core::MReference<Core::IObject>(jobsPage));
        jobs = JobList({"Offsite", "New Job"});
        form = static_cast<QWidget*>(plugin->Create());
        page = std::make_unique<ShownPage>(form);
    }
    void TearDown() override {
        // The form goes first, then the selection is emptied, since the registry is one object for
        // the whole process and would carry the selected job into the next test.
        page.reset();
        SelectJob(NodeRef());
    }

    void OpenJob(const char* name) {
        const JobNodeRef job(jobs->FindChild(name));
        SelectJob(job);
        // The page stores the defaults of a rule on its timer ticks, so the test has to wait for
        // them. "1" is the default of this record, so a job that already stores other days of the
        // month would run into the time limit here.
        ASSERT_TRUE(WaitFor([&] { return ValueOf(job, "Schedule/001/DaysOfTheMonth") == "1"; }));
    }
    // "Save Changes" of the side bar.
    void Save() {
        Core::MReference<ICommandable> schedule(Registry()->Get("backup/schedule"));
        schedule->Command("save");
    }
    template <class W>
    W* Control(const char* name) const {
        // The lookup goes by Qt object name through the whole widget tree, which also reaches
        // controls on hidden panels. The test knows the form only as a QWidget, so a control that
        // loses its name is reported here by the name that was asked for.
        W* found = form->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    CoreTest::TempFolder folder;
    Core::MReference<FileSavingJobsPage> jobsPage;
    JobNodeRef jobs;
    QWidget* form = nullptr;
    std::unique_ptr<ShownPage> page;
};

}  // namespace

TEST_F(PluginRoad, ADailyRuleIsSavedWithTheRecordsTheSchedulerReads) {
    // "Settings" is added before the page makes its "Schedule" node, which gives the order check
    // at the end of the file text its meaning.
    jobs->FindChild("Offsite")->AddNode(Core::MPathString("Settings/BackupType"), "Normal");
    OpenJob("Offsite");
    EXPECT_EQ(form->windowTitle().toStdString(), "Schedule,Backup Job: Offsite");
    Control<QComboBox>("Type")->setCurrentText("Daily");
    auto* start = Control<QLineEdit>("StartTime");
    start->setFocus();
    // Typing starts at the first place of the mask, and the mask supplies the colons: the six
    // digits 080000 become 08:00:00.
    start->setCursorPosition(0);
    QTest::keyClicks(start, "080000");
    ASSERT_TRUE(WaitFor([&] { return ValueOf(jobs->FindChild("Offsite"), "Schedule/001/StartTime") == "08:00:00"; }));
    Save();

    const JobNodeRef saved = Reload(folder.Path(), "Offsite");
    ASSERT_TRUE(saved.IsValid());
    const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
    const std::pair<const char*, std::string> records[] = {
        {"Type", "Daily"},      {"StartTime", "08:00:00"}, {"BeginDate", today},     {"EndDate", "2100-01-01"},
        {"Weekdays", "1"},      {"Weekends", "1"},         {"DaysOfTheWeek", "1"},   {"DaysOfTheMonth", "1"},
        {"EveryDays", "1"},     {"EveryWeeks", "1"},       {"Timeout", "00:00:00"}, {"Args", "Offsite.xml -r001"}};
    for (const auto& [name, value] : records)
        EXPECT_EQ(ValueOf(saved, (std::string("Schedule/001/") + name).c_str()), value) << name;
    const std::string text = CoreTest::ReadFile(folder / "Offsite.xml");
    // The schedule has to stand ahead of the settings in the file, although its node was made
    // later. A missing "Schedule" would give npos, the largest value, and fail as well.
    EXPECT_LT(text.find("name=\"Schedule\""), text.find("name=\"Settings\""));

    OpenJob("New Job");
    Save();
    // The space in the job's name is what brings the quotes: "Offsite" above gets its argument
    // without them.
    EXPECT_EQ(ValueOf(Reload(folder.Path(), "New Job"), "Schedule/001/Args"), R"("New Job.xml" -r001)");
    // In the raw file each quote mark of the argument stands as ;k06s; and reading the job back,
    // as on the line before, gives the quotes again.
    EXPECT_NE(CoreTest::ReadFile(folder / "New Job.xml").find(";k06s;New Job.xml;k06s; -r001"), std::string::npos);
}

TEST_F(PluginRoad, RemovingARuleAndRenamingTheJobRewriteEveryArgumentAtTheSave) {
    OpenJob("Offsite");
    auto* add = Control<QPushButton>("add_rule");  // on the hidden advanced panel
    add->click();
    add->click();
    const NodeRef job = jobs->FindChild("Offsite");
    // The two clicks make 002 and 003. The empty "Args" of 003 is a default, so its arrival shows
    // that the newest rule has been taken into the editor.
    ASSERT_TRUE(WaitFor([&] { return ValueOf(job, "Schedule/003/Args") == ""; }));
    ASSERT_TRUE(WaitFor([&] { return Control<QWidget>("RuleList")->isVisible(); }));

    auto* list = Control<QTreeWidget>("lview");
    const QList<QTreeWidgetItem*> second = list->findItems("002", Qt::MatchExactly, 0);
    ASSERT_EQ(second.size(), 1);
    // A newly added rule becomes the current one, so the old selection is cleared to leave 002 as
    // the only rule the removal can act on.
    list->clearSelection();
    second.front()->setSelected(true);
    Control<QPushButton>("remove_rule")->click();
    EXPECT_EQ(job->FindNode("Schedule", false)->GetChildCount(), 2);

    // The name changes after the rules were made and their arguments are still empty, so the
    // expected values can only come from the save. The former rule 003 is now 002 and must get
    // -r002.
    job->Rename("Remote");
    Save();
    const JobNodeRef saved = Reload(folder.Path(), "Remote");
    EXPECT_EQ(ValueOf(saved, "Schedule/001/Args"), "Remote.xml -r001");
    EXPECT_EQ(ValueOf(saved, "Schedule/002/Args"), "Remote.xml -r002");
    // "<missing>" stands for a node that does not exist, as opposed to "" for one with an empty
    // value.
    EXPECT_EQ(ValueOf(saved, "Schedule/003"), "<missing>");
}
