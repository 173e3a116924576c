// The schedule page on the offscreen platform, docked in a tab as the frame
// docks it: its views, the rule editor and list, the page object's notices
// and commands.
#include "MSchedulePage.h"
#include "ControlTag.h"
#include "PageCommands.h"
#include "ScheduleView.h"
#include "TimetableTestSupport.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>

using namespace Timetable;
using namespace TimetableTest;

namespace {

// The jobs page as far as the schedule page sees it: "save" asks the
// schedule page to refresh the jobs, as before the job files are written.
class SavingJobsPage : public ICommandable {
public:
    void Command(Core::MString name) override {
        if (name != "save") return;
        ++saves;
        Core::MReference<Core::IRegistryObserver> schedule(Core::IObjectRegistry::GetInstance()->Get(kPageName));
        // The notice has to do its work before it returns: the save test reads the new arguments
        // right after the command, without waiting for a tick.
        schedule->Notify("saving_jobs");
    }
    Core::MReference<CommandList> GetCommands() override { return {}; }
    int saves = 0;
};

// Today's date in the form the rules store, year first, as in "2100-01-01".
std::string Today() { return QDate::currentDate().toString("yyyy-MM-dd").toStdString(); }

// Holds one job and at most one form. Most records reach the job on ticks of the form's timer, so
// the tests wait for a value to appear and read further ones only after that.
class SchedulePage : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry outlives each test, and the save test leaves "closing" at "1", so the flag
        // is set back here.
        Core::IObjectRegistry::GetInstance()->SetString("closing", "0");
        jobs = JobList({"Offsite"});
        job = JobNodeRef(jobs->GetChild(0));
    }
    void TearDown() override {
        // A form that was never put into a ShownPage has no parent and is deleted directly. If the
        // test stopped before making one, the pointer is null and the delete does nothing.
        if (shown)
            shown.reset();  // the tab widget owns the form
        else
            delete form;
        SelectJob(NodeRef());
    }

    // The form, shown as the current page, with its views built.
    void Open() {
        form = new TScheduleView;
        shown = std::make_unique<ShownPage>(form);
        // The views exist only after the first tick. Until then the list view is unset, so nothing
        // may ask for the current rule.
        ASSERT_TRUE(WaitFor([&] { return form->Page()->viewHandler.IsValid(); }));
    }
    // Job selected and its first rule shown in the editor.
    void OpenJob(const NodeRef& selected) {
        Open();
        SelectJob(selected);
        // For a new job this waits until the page has made rule 001 and stored its type. A job
        // that brings its own type passes at once, so tests with such jobs wait again for
        // something only the editor writes or shows.
        ASSERT_TRUE(WaitFor([&] { return ValueOf(selected, "Schedule/001/Type") != "<missing>"; }));
        ASSERT_TRUE(WaitFor([&] { return CurrentRule().IsValid(); }));
    }
    // Needs the list view, so it may be called only once Open has succeeded.
    NodeRef CurrentRule() const { return form->Page()->listView->GetCurrent(); }
    // The person chooses a type in the type box.
    void ChooseType(const char* type) {
        form->Type->setCurrentText(type);
        // The choice reaches the rule later than the type box. If the rule already has this type,
        // the wait ends at its first check.
        ASSERT_TRUE(WaitFor([&] { return ValueOf(CurrentRule(), "Type") == type; }));
    }

    JobNodeRef jobs;
    JobNodeRef job;
    TScheduleView* form = nullptr;
    std::unique_ptr<ShownPage> shown;
};

}  // namespace

TEST_F(SchedulePage, TheFirstTickBuildsTheViewsWhileHiddenAndLaterTicksWaitForThePage) {
    form = new TScheduleView;  // never shown
    ASSERT_TRUE(WaitFor([&] { return form->Page()->viewHandler.IsValid(); }));
    EXPECT_TRUE(form->Page()->listView.IsValid());
    EXPECT_TRUE(form->Page()->settingsView.IsValid());
    Core::MReference<MSchedulePage> filed(Core::IObjectRegistry::GetInstance()->Get(kPageName));
    // Compares the pointers: the registry must hold this form's own page object and not another of
    // the same kind.
    EXPECT_EQ(filed.GetReference(), form->Page().GetReference());
    EXPECT_EQ(Core::IObjectRegistry::GetInstance()->GetString("page_name"), "backup/schedule");
    EXPECT_EQ(Core::IObjectRegistry::GetInstance()->GetString("backup/schedule/sidebars"), "summary,help,tasks");

    SelectJob(job);
    EXPECT_TRUE(WaitFor([&] { return form->windowTitle() == "Schedule,Backup Job: Offsite"; }));
    // 300 ms cover about three ticks of the 100 ms timer. The title follows the selection even
    // while the form is hidden, but a rule may be made only once the page is on screen.
    EXPECT_FALSE(QTest::qWaitFor([&] { return ValueOf(job, "Schedule/001/Type") != "<missing>"; }, 300));
    shown = std::make_unique<ShownPage>(form);  // now the page on screen: the first rule is shown
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Schedule/001/Type") == "Never"; }));
}

TEST_F(SchedulePage, SelectingAJobMakesItsFirstRuleAndStoresEveryDefault) {
    OpenJob(job);
    const NodeRef rule = job->FindNode("Schedule/001", false);
    ASSERT_TRUE(rule.IsValid());
    // The empty text proves that the nodes exist, since a node that is not there would read
    // "<missing>".
    EXPECT_EQ(ValueOf(job, "Schedule"), "");
    EXPECT_EQ(ValueOf(job, "Schedule/001"), "");
    // The type is stored before this point, but the other records may still be on their way, so
    // the test waits for one more of them before it compares the whole table.
    ASSERT_TRUE(WaitFor([&] { return ValueOf(rule, "DaysOfTheMonth") != "<missing>"; }));
    // "StartTime" holds the text of an empty mask: two blanks for each pair of digits, with the
    // colons in place. It is not an empty string.
    const std::pair<const char*, std::string> stored[] = {
        {"Type", "Never"},  {"StartTime", "  :  :  "}, {"BeginDate", Today()},   {"EndDate", "2100-01-01"},
        {"Weekdays", "1"},  {"Weekends", "1"},         {"DaysOfTheWeek", "1"},   {"DaysOfTheMonth", "1"},
        {"EveryDays", "1"}, {"EveryWeeks", "1"},       {"Timeout", "00:00:00"}, {"Args", ""}};
    for (const auto& [name, value] : stored) EXPECT_EQ(ValueOf(rule, name), value) << name;
    EXPECT_TRUE(form->RuleList->isHidden());  // one rule: no list
    EXPECT_TRUE(form->Preview->isHidden());   // "Never": no preview
    EXPECT_TRUE(form->PAdvanced->isHidden());

    SelectJob(job);  // a job that has its first rule gets no other
    // A cleared request is the sign that a tick has dealt with the second selection. Only then
    // does the count show whether another rule was made.
    ASSERT_TRUE(WaitFor([&] { return form->Page()->refreshRequested == false; }));
    EXPECT_EQ(job->FindNode("Schedule", false)->GetChildCount(), 1);

    SelectJob(NodeRef());
    EXPECT_TRUE(WaitFor([&] { return form->windowTitle() == "Schedule,No Job Selected"; }));
    // Without a job the title changes, but the page keeps pointing at the schedule node of the
    // last job. The comparison is by identity, not by content.
    EXPECT_EQ(form->Page()->scheduleRoot.GetReference(), job->FindNode("Schedule", false).GetReference());
}

TEST_F(SchedulePage, StoredValuesOutsideTheirFormsAreCorrectedWhenShown) {
    // The values are stored before the job is opened, so the editor meets them as if read from a
    // file. 500 days come down to 365, 0 weeks go up to 1, and an end date in month 13 becomes
    // today, not the default 2100-01-01. The valid start time must come through unchanged.
    for (const auto& [path, value] : {std::pair{"Schedule/001/Type", "Daily"}, {"Schedule/001/EveryDays", "500"},
                                      {"Schedule/001/EveryWeeks", "0"}, {"Schedule/001/EndDate", "2024-13-01"},
                                      {"Schedule/001/StartTime", "08:00:00"}})
        job->AddNode(Core::MPathString(path), value);
    OpenJob(job);
    // OpenJob cannot tell here whether the editor has shown the rule, because the type was there
    // from the start. The corrected number of days can.
    ASSERT_TRUE(WaitFor([&] { return ValueOf(job, "Schedule/001/EveryDays") == "365"; }));
    EXPECT_EQ(ValueOf(job, "Schedule/001/EveryWeeks"), "1");
    EXPECT_EQ(ValueOf(job, "Schedule/001/EndDate"), Today());
    EXPECT_EQ(ValueOf(job, "Schedule/001/StartTime"), "08:00:00");
    EXPECT_EQ(form->EndDate->date(), QDate::currentDate());
    form->Timeout->stepBy(2);  // the timeout steps by ten minutes
    // Two steps from the default 00:00:00 give 00:20:00.
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Schedule/001/Timeout") == "00:20:00"; }));
    EXPECT_TRUE(WaitFor([&] { return !form->Preview->isHidden(); }));
}

struct TypeRows {
    const char* type;
    std::vector<const char*> shown;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in that base a second time.
class RuleEditorRows : public SchedulePage, public ::testing::WithParamInterface<TypeRows> {};

TEST_P(RuleEditorRows, ShowOnlyTheRowsTheTypeUses) {
    OpenJob(job);
    // Going through "Weekly" first puts rows on the form that "Daily" and "Monthly" have to hide
    // again, such as the days of the week. A new rule is already "Never", so that case stays as it
    // is.
    if (std::string(GetParam().type) != "Never") ChooseType("Weekly");  // from another type
    ChooseType(GetParam().type);
    const std::map<std::string, QWidget*> rows = {
        {"PStartTime", form->PStartTime}, {"PDaysOfWeek", form->PDaysOfWeek}, {"PDaysOfMonth", form->PDaysOfMonth},
        {"PEveryWeeks", form->PEveryWeeks}, {"PEveryDays", form->PEveryDays}, {"PanelBackupType", form->PanelBackupType},
        {"PBeginEnd", form->PBeginEnd}, {"PDayFilter", form->PDayFilter}};
    const auto shouldShow = [&](const std::string& row) {
        for (const char* name : GetParam().shown)
            if (row == name) return true;
        return false;
    };
    // A row is wrong when hidden and expected are equal, and the wait goes on until no such row is
    // left. The question is isHidden and not isVisible because some rows lie on the advanced
    // panel, which is itself hidden: isVisible would be false for them whatever the type.
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& [name, row] : rows)
            if (row->isHidden() == shouldShow(name)) return false;
        return true;
    })) << GetParam().type;
    // The rows shown stand in their order, whatever order they were shown in.
    QLayout* editor = form->PRule->layout();
    // Tags have to rise strictly from one shown row to the next, so two shown rows with the same
    // tag fail too. Starting at -1 lets the first row have tag 0.
    int lastTag = -1;
    for (int i = 0; i < editor->count(); ++i) {
        QWidget* row = editor->itemAt(i)->widget();
        // Layout entries without a widget, such as spacers, carry no tag and are passed over, as
        // are hidden rows.
        if (row == nullptr || row->isHidden()) continue;
        EXPECT_GT(TagOf(row), lastTag) << row->objectName().toStdString();
        lastTag = TagOf(row);
    }
}

// Each type except "Never" uses the start time, the backup type and the begin and end dates. The
// day filter and the count of days belong to "Daily" alone, the count of weeks to "Weekly" alone.
INSTANTIATE_TEST_SUITE_P(
    Types, RuleEditorRows,
    ::testing::Values(TypeRows{"Never", {}},
                      TypeRows{"Daily", {"PStartTime", "PEveryDays", "PanelBackupType", "PBeginEnd", "PDayFilter"}},
                      TypeRows{"Weekly", {"PStartTime", "PDaysOfWeek", "PEveryWeeks", "PanelBackupType", "PBeginEnd"}},
                      TypeRows{"Monthly", {"PStartTime", "PDaysOfMonth", "PanelBackupType", "PBeginEnd"}}),
    [](const ::testing::TestParamInfo<TypeRows>& info) { return std::string(info.param.type); });

TEST_F(SchedulePage, ChangingTheTypeWritesTheArgumentOfEveryRule) {
    for (const char* id : {"001", "002"}) job->AddNode(Core::MPathString((std::string("Schedule/") + id).c_str()), "");
    // Rule 002 is not the one in the editor and starts with a foreign argument. Its replacement
    // shows that a new type rewrites the rules of the whole job, not just the current one.
    job->AddNode(Core::MPathString("Schedule/002/Args"), "-i");
    OpenJob(job);
    ChooseType("Daily");
    EXPECT_EQ(ValueOf(job, "Schedule/001/Args"), "Offsite.xml -r001");
    EXPECT_EQ(ValueOf(job, "Schedule/002/Args"), "Offsite.xml -r002");
}

TEST_F(SchedulePage, AddingRemovingAndRenumberingRulesAndTheListFromTwoRulesOn) {
    OpenJob(job);
    const NodeRef schedule = job->FindNode("Schedule", false);
    form->add_ruleClick();
    EXPECT_EQ(ValueOf(job, "Schedule/002"), "");
    // The new rule has to be current as soon as the click returns, so there is no wait here. Its
    // default type follows on a later tick.
    EXPECT_EQ(std::string(CurrentRule()->GetName().view()), "002");
    EXPECT_TRUE(WaitFor([&] { return !form->RuleList->isHidden(); }));
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Schedule/002/Type") == "Never"; }));

    schedule->FindChild("002")->Rename("003");  // a gap: the next rule comes after the highest
    form->add_ruleClick();
    // With 001 and 003 present the new rule is 004. The free number 002 is not filled.
    EXPECT_TRUE(schedule->FindChild("004").IsValid());
    EXPECT_EQ(std::string(CurrentRule()->GetName().view()), "004");
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Schedule/004/Type") == "Never"; }));
    // The mark tells the rules apart by content once their names have changed.
    job->AddNode(Core::MPathString("Schedule/004/Type"), "Weekly");  // to know it after renumbering

    form->Page()->listView->SetCurrent(schedule->FindChild("003"));
    form->remove_ruleClick();
    ASSERT_EQ(schedule->GetChildCount(), 2);
    EXPECT_EQ(std::string(schedule->GetChild(0)->GetName().view()), "001");
    EXPECT_EQ(std::string(schedule->GetChild(1)->GetName().view()), "002");
    // Removing 003 leaves 001 and 004, and the latter moves up to 002. Finding "Weekly" there
    // shows that the rule was renamed with its records and not made anew.
    EXPECT_EQ(ValueOf(job, "Schedule/002/Type"), "Weekly");

    // The reference and the node it points to are both checked, because a reference can be set
    // while its node is no longer valid. The next removal acts on the current rule and needs a
    // valid one.
    ASSERT_TRUE(WaitFor([&] { return CurrentRule().IsValid() && CurrentRule()->IsValid(); }));
    form->remove_ruleClick();
    EXPECT_EQ(schedule->GetChildCount(), 1);
    EXPECT_TRUE(WaitFor([&] { return form->RuleList->isHidden(); }));
    ASSERT_TRUE(WaitFor([&] { return CurrentRule().IsValid() && CurrentRule()->IsValid(); }));
    form->remove_ruleClick();  // the last rule stays
    EXPECT_EQ(schedule->GetChildCount(), 1);
}

TEST_F(SchedulePage, TheSpinnerStepsTheStartTimeAndTheTypeBoxTakesCapitals) {
    job->AddNode(Core::MPathString("Schedule/001/Type"), "Daily");
    job->AddNode(Core::MPathString("Schedule/001/StartTime"), "00:00:00");
    OpenJob(job);
    // The spinner works on the text in the mask, so the stored time must be on show before the
    // first press.
    ASSERT_TRUE(WaitFor([&] { return form->StartTime->ShownText() == "00:00:00"; }));
    // Position 6 is the tens digit of the seconds. One step down from 00:00:00 is expected to give
    // 23:50:50: the tens of the seconds and of the minutes go to 5, the hours to 23, and the ones
    // digits of minutes and seconds stay 0.
    form->StartTime->setCursorPosition(6);
    QTest::mousePress(form->Image11, Qt::LeftButton, {}, QPoint(6, 15));  // lower half: down
    EXPECT_EQ(form->StartTime->ShownText().toStdString(), "23:50:50");
    // The caret must keep its place, so that repeated presses step the same part of the time.
    EXPECT_EQ(form->StartTime->cursorPosition(), 6);
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Schedule/001/StartTime") == "23:50:50"; }));
    form->StartTime->setCursorPosition(0);
    QTest::mousePress(form->Image11, Qt::LeftButton, {}, QPoint(6, 3));  // upper half: up
    // With the caret on the hours, one step up from 23 wraps to 00 and leaves minutes and seconds
    // alone.
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Schedule/001/StartTime") == "00:50:50"; }));

    // Only a to z are changed. The é must come back as it is, which a general conversion to
    // capitals would not do, and it takes more than one byte, so the keys are read as UTF-8.
    const std::pair<const char*, const char*> keys[] = {{"a", "A"}, {"m", "M"}, {"z", "Z"}, {"D", "D"}, {"7", "7"}, {"é", "é"}};
    for (const auto& [typed, passed] : keys)
        EXPECT_EQ(TScheduleView::TypeKeyPress(QString::fromUtf8(typed)).toStdString(), passed) << typed;
}

TEST_F(SchedulePage, SavingWritesEveryArgumentAndForwardsTheCommand) {
    // This job is in the list but never selected, so its new arguments show that a save goes
    // through all jobs and not only the one in the editor.
    JobNodeRef nightly(new JobNode("Nightly", jobs));
    for (const char* id : {"001", "002"}) nightly->AddNode(Core::MPathString((std::string("Schedule/") + id + "/Args").c_str()), "-i");
    nightly->AddNode(Core::MPathString("Schedule/003/Type"), "Daily");  // no "Args": none is made
    Core::MReference<SavingJobsPage> jobsPage(new SavingJobsPage);
    Core::IObjectRegistry::GetInstance()->Set("backup/jobs", Core::MReference<Core::IObject>(jobsPage));
    Open();

    Core::MReference<CommandList> commands = form->Page()->GetCommands();
    ASSERT_EQ(commands->Count(), 1);
    EXPECT_EQ(std::string(commands->Get(0)->GetName().view()), "save");
    EXPECT_EQ(std::string(commands->Get(0)->GetCaption().view()), "Save Changes");
    EXPECT_FALSE(commands->Get(0)->GetGlyph().isNull());

    // One command runs the whole round: the schedule page forwards it, the jobs page counts it and
    // sends "saving_jobs" back, and the arguments are written before the call returns.
    form->Page()->Command("save");
    EXPECT_EQ(jobsPage->saves, 1);
    EXPECT_EQ(ValueOf(nightly, "Schedule/001/Args"), "Nightly.xml -r001");
    EXPECT_EQ(ValueOf(nightly, "Schedule/002/Args"), "Nightly.xml -r002");
    EXPECT_EQ(ValueOf(nightly, "Schedule/003/Args"), "<missing>");
    form->Page()->Command("open");  // other words do nothing
    EXPECT_EQ(jobsPage->saves, 1);

    // While the editor closes, each save holds its pass back; the last one stays.
    Core::IObjectRegistry::GetInstance()->SetString("closing", "1");
    form->Page()->Command("save");
    // Keeping the first pass in a reference while the second is made means that different
    // addresses really stand for two objects.
    const Core::MReference<Core::MRunnable> first = HeldClosingPass();
    form->Page()->Command("save");
    const Core::MReference<Core::MRunnable> second = HeldClosingPass();
    ASSERT_TRUE(second.IsValid());
    EXPECT_NE(first.GetReference(), second.GetReference());
    // Running the held pass also lets go of it, so none is left to run a second time.
    RunClosingPass();
    EXPECT_FALSE(HeldClosingPass().IsValid());
}

// A rule without a "Type" record does not count as active, but one whose type is present and empty
// does: only a missing record and the word "Never" are left out. One active rule is enough, even
// after a "Never".
TEST(ActiveSchedule, AnyRuleWithATypeOtherThanNever) {
    const auto job = [](std::initializer_list<std::pair<const char*, const char*>> values) {
        JobNodeRef made(new JobNode("Job", NodeRef()));
        for (const auto& [path, value] : values) made->AddNode(Core::MPathString(path), value);
        return made;
    };
    EXPECT_FALSE(TScheduleView::HasActiveSchedule(job({})));
    EXPECT_FALSE(TScheduleView::HasActiveSchedule(job({{"Schedule/001/Type", "Never"}, {"Schedule/002/Args", "x"}})));
    EXPECT_TRUE(TScheduleView::HasActiveSchedule(job({{"Schedule/001/Type", "Never"}, {"Schedule/002/Type", ""}})));
    EXPECT_TRUE(TScheduleView::HasActiveSchedule(job({{"Schedule/001/Type", "Weekly"}})));
}
