// The save-to page as the editor drives it: the current job through the
// registry, the person through the form's fields and buttons, and the jobs
// page's "validate_job" before a save.
#include "MSaveToPage.h"
#include "SaveToForm.h"
#include "TargetPickerTestSupport.h"

#include <QFocusEvent>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

using namespace TargetPicker;
using namespace TargetPickerTest;

namespace {

// Gives each test a fresh form on a shown page and drives it through the registry and the widgets.
// Edits reach the job through the event loop, so most checks poll with WaitFor; a plain EXPECT
// after a click means the effect must be there when the click returns.
class SaveToPage : public ::testing::Test {
protected:
    // Closes leftover messages first, so that ShownMessage in a test can only report what that
    // test caused. The wait for the page's node matters because the views are built on a timer
    // tick, not in the constructor.
    void SetUp() override {
        CloseMessages();
        form = new TSaveTo;
        page = std::make_unique<ShownPage>(form);
        ASSERT_TRUE(WaitFor([&] { return Registry()->Exists(kPageName); }));
    }
    // The job is deselected before the page is destroyed, so the page is still there to let go of
    // it.
    void TearDown() override {
        SelectJob(NodeRef());
        page.reset();
        CloseMessages();
    }

    // Opens job and waits until the fields show its first target.
    void Open(const JobNodeRef& job) {
        SelectJob(job);
        // Compares node ids rather than names, since the previous job's first target is called
        // "001" too. The list view's reference may still be invalid on early polls, hence the
        // checks before each use.
        ASSERT_TRUE(WaitFor([&] {
            const NodeRef first = job->FindNode("Targets/001", false);
            const ViewRef list = form->Page()->listView;
            const NodeRef shown = list.IsValid() ? list->GetCurrent() : NodeRef();
            return first.IsValid() && shown.IsValid() && shown->GetId32() == first->GetId32();
        }));
    }
    // Types text into field, replacing what it held, as a person does.
    static void Type(QLineEdit* field, const char* text) {
        // Selecting everything makes the first key replace the old text; without it the keys would
        // be inserted into the default value.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // The person leaves field.
    static void Leave(QWidget* field) {
        // Sends the event straight to the field, so its leave handling runs before this returns
        // and does not depend on the window being active. The real keyboard focus stays where it
        // was.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(field, &out);
    }
    NodeRef Targets(const JobNodeRef& job) const { return job->FindNode("Targets", false); }
    std::vector<std::string> TargetNames(const JobNodeRef& job) const {
        std::vector<std::string> names;
        const NodeRef targets = Targets(job);
        for (int i = 0; i < targets->GetChildCount(); ++i) names.emplace_back(targets->GetChild(i)->GetName().view());
        return names;
    }

    TSaveTo* form = nullptr;
    std::unique_ptr<ShownPage> page;
};

}  // namespace

TEST_F(SaveToPage, AJobWithoutTargetsGetsItsFirstTargetWithTheDefaults) {
    EXPECT_EQ(Registry()->GetString("page_name"), "backup/saveto");
    EXPECT_EQ(Registry()->GetString("backup/saveto/sidebars"), "summary,help");
    EXPECT_FALSE(form->Page()->GetCommands().IsValid());
    const JobNodeRef job = Job("Daily");
    // The job starts with no targets at all, so the values checked below were written by the page
    // when it bound the job.
    Open(job);
    EXPECT_EQ(ValueOf(job, "Targets"), "");
    const std::pair<const char*, const char*> defaults[] = {{"Location", ""},  {"File", "Daily.cwa"},
                                                            {"Format", "CWA"}, {"Size", "auto"},
                                                            {"Repeat", "1"},   {"Type", "Split"}};
    for (const auto& [name, value] : defaults)
        EXPECT_EQ(ValueOf(job, (std::string("Targets/001/") + name).c_str()), value) << name;
    // The title carries the page name and the job's name, parted by a comma; the second part
    // changes when no job is selected.
    EXPECT_EQ(form->windowTitle().toStdString(), "Save To,Backup Job: Daily");
    EXPECT_TRUE(form->TargetList->isHidden());
    EXPECT_EQ(form->Target->title().toStdString(), " Backup Target ");

    SelectJob(NodeRef());
    ASSERT_TRUE(WaitFor([&] { return form->windowTitle() == "Save To,No Job Selected"; }));
}

TEST_F(SaveToPage, AJobSelectedOnAnotherThreadIsBoundOnTheMainThread) {
    const JobNodeRef job = Job("Threaded");
    std::thread other([&] { SelectJob(job); });
    // Joining first means the selection is complete before the main thread handles events again,
    // so the binding seen below happens in the main thread's own loop. The error log then shows
    // whether anything was called from the wrong thread.
    other.join();
    EXPECT_TRUE(WaitFor([&] { return form->windowTitle() == "Save To,Backup Job: Threaded"; }));
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/File") == "Threaded.cwa"; }));
    EXPECT_EQ(ErrorLog().find("Only main thread allowed"), std::string::npos) << ErrorLog();
}

TEST_F(SaveToPage, EditsLandInTheTargetAndNativeHidesTheFileRow) {
    const JobNodeRef job = Job("Weekly", {{"Targets/001/Format", "CWA"}});
    Open(job);
    Type(form->Location, "/media/ann/STICK/backups");
    // The "?" is not allowed in a file name and is dropped, and the missing extension is added
    // from the format: "week?ly" is stored as "weekly.cwa".
    Type(form->File, "week?ly");
    // 300 is above the limit and is stored as 256 once the field is left.
    Type(form->Repeat, "300");
    Leave(form->Repeat);
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Location") == "/media/ann/STICK/backups"; }));
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/File") == "weekly.cwa"; }));
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Repeat") == "256"; }));

    EXPECT_TRUE(form->PFile->isVisible());
    // Index 2 is NATIVE, which has no file name to edit, so the row goes away.
    form->Format->setCurrentIndex(2);
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Format") == "NATIVE"; }));
    EXPECT_TRUE(WaitFor([&] { return form->PFile->isHidden(); }));
    // Index 1 brings the row back and swaps the extension: the base name "weekly" outlives the
    // switch and ".cwa" becomes ".zip".
    form->Format->setCurrentIndex(1);
    EXPECT_TRUE(WaitFor([&] { return form->PFile->isVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/File") == "weekly.zip"; }));
    form->Type->setCurrentIndex(1);
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Type") == "Clone"; }));
}

TEST_F(SaveToPage, AddingAndRemovingTargetsKeepsTheNumbersConsecutive) {
    const JobNodeRef job = Job("Rotation");
    Open(job);
    form->add_target->click();
    // No row is selected by hand here: adding a target also makes it the current one, so the typed
    // location goes to "002" and leaves "001" alone.
    Type(form->Location, "/media/second");
    ASSERT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/002/Location") == "/media/second"; }));
    form->add_target->click();
    Type(form->Location, "/media/third");
    ASSERT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/003/Location") == "/media/third"; }));
    EXPECT_TRUE(WaitFor([&] { return form->TargetList->isVisible(); }));
    // The title names the target only when there are several; with one it is just " Backup Target
    // ".
    EXPECT_EQ(form->Target->title().toStdString(), " Backup Target 003 ");

    const QList<QTreeWidgetItem*> second = form->lview->findItems("002", Qt::MatchExactly, 0);
    ASSERT_EQ(second.size(), 1);
    // The target added last is still selected, so the selection is cleared to leave "002" as the
    // only selected row.
    form->lview->clearSelection();
    second.front()->setSelected(true);
    // Must hold before the removal, because the remove button acts on the selected target.
    ASSERT_EQ(form->Location->text().toStdString(), "/media/second");
    form->remove_target->click();
    // Removing "002" of three moves "003" down to "002" with its settings, which the location
    // below proves. The nodes are renamed within the click, while the rows of the list follow
    // later.
    EXPECT_EQ(TargetNames(job), (std::vector<std::string>{"001", "002"}));
    EXPECT_EQ(ValueOf(job, "Targets/002/Location"), "/media/third");
    EXPECT_TRUE(WaitFor([&] { return form->lview->topLevelItemCount() == 2; }));

    // Removing the first of two must renumber the other as well, leaving a single "001", and the
    // list hides again.
    form->lview->clearSelection();
    form->lview->findItems("001", Qt::MatchExactly, 0).front()->setSelected(true);
    form->remove_target->click();
    EXPECT_EQ(TargetNames(job), (std::vector<std::string>{"001"}));
    EXPECT_TRUE(WaitFor([&] { return form->TargetList->isHidden(); }));
    form->remove_target->click();  // the last target stays
    EXPECT_EQ(TargetNames(job), (std::vector<std::string>{"001"}));
}

TEST_F(SaveToPage, AddingWithAGapLeavesTheExistingTargetAlone) {
    const JobNodeRef job = Job("Gaps", {{"Targets/001/Location", "/media/one"}, {"Targets/003/Location", "/media/three"}});
    Open(job);
    form->add_target->click();
    // Two targets make 3 the first number tried; "003" is taken, so the new one is "004". Adding
    // does not close the gap at "002".
    EXPECT_EQ(TargetNames(job), (std::vector<std::string>{"001", "003", "004"}));
    EXPECT_EQ(ValueOf(job, "Targets/003/Location"), "/media/three");
    EXPECT_EQ(ValueOf(job, "Targets/003"), "");
}

TEST_F(SaveToPage, ASplitSizeBelowTheFloorBecomesSixMegabytes) {
    const JobNodeRef job = Job("Split");
    Open(job);
    // 5300 KB is 5427200 bytes, just above the floor of 5373952, so it stays although it is less
    // than the 6 MB the message speaks of.
    Type(form->Size, "5300 KB");
    Leave(form->Size);
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Size") == "5300 KB"; }));
    EXPECT_EQ(ShownMessage(), "");
    // 5 MB is 5242880 bytes, below the floor. The wait lets the value reach the job before the
    // check is set off by leaving a field.
    Type(form->Size, "5 MB");
    ASSERT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Size") == "5 MB"; }));
    Leave(form->File);  // leaving any field checks the size
    EXPECT_EQ(ShownMessage(), "Split size cannot be smaller than 6 MB");
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Size") == "6 MB"; }));
    // Leaving a field clears the control noted in the registry, and entering one notes its name.
    EXPECT_EQ(Registry()->GetString("backup/saveto/current_control"), "");
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(form->Size, &in);
    EXPECT_EQ(Registry()->GetString("backup/saveto/current_control"), "Size");
}

TEST_F(SaveToPage, AVariableLandsBeforeTheExtension) {
    const JobNodeRef job = Job("Stamped");
    Open(job);
    std::string caption;
    // Stands in for the dialog, which would otherwise wait for a person, and records the caption
    // it was given.
    form->selectPathVar = [&](const Core::MString& text, QPoint, int) {
        caption = std::string(text.view());
        return Core::MString("%DATE%");
    };
    // At the end of "Stamped.cwa" the caret is at 11, within the last three characters, so the
    // variable goes in at the "." at 7.
    form->File->setCursorPosition(form->File->text().size());
    form->file_variable->click();
    EXPECT_EQ(caption, "Insert File Variable");
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/File") == "Stamped%DATE%.cwa"; }));
    // An empty result means cancelled, and the text must stay as the first insertion left it.
    form->selectPathVar = [](const Core::MString&, QPoint, int) { return Core::MString(""); };
    form->file_variable->click();
    EXPECT_EQ(form->File->text().toStdString(), "Stamped%DATE%.cwa");
}

TEST_F(SaveToPage, ValidationRefusesAJobWithNowhereToGo) {
    struct Case {
        const char* location;
        const char* message;  // "" when the save may go on
    };
    const Case cases[] = {
        {"", "No target location selected."},
        {"x", "No target location selected."},
        {"cdw://sr0:/backups", "Folders are not supported on CD/DVD."},
        {"cdw://sr0", "Folders are not supported on CD/DVD."},
        {"cdw://sr0:", ""},
        {"  /media/backups ", ""},
    };
    // The second target's location stays empty throughout, so the passing cases also show that
    // only the first target is checked.
    const JobNodeRef job = Job("Checked", {{"Targets/002/Location", ""}});
    Open(job);
    for (const Case& c : cases) {
        CloseMessages();
        // Written straight into the job instead of typed, so the blanks and the disc locations
        // reach the validation exactly as listed.
        job->AddNode(Core::MPathString("Targets/001/Location"), c.location);
        const bool refused = *c.message != '\0';
        EXPECT_EQ(JobsPageMaySave(), !refused) << c.location;
        EXPECT_EQ(ShownMessage(), c.message) << c.location;
        EXPECT_EQ(form->pred1->isVisible(), refused) << c.location;
        // End moves the caret without changing the text, and it hides the frame so that the next
        // case starts without one.
        QTest::keyClick(form->Location, Qt::Key_End);  // any key hides the frame
        EXPECT_TRUE(form->pred1->isHidden());
    }
    // A location node that is absent is different from an empty one: the empty value was refused
    // above, the missing node lets the save go on.
    job->FindNode("Targets/001/Location", false)->Delete();
    EXPECT_TRUE(JobsPageMaySave());  // nothing to check
}

TEST_F(SaveToPage, BrowsingToAFolderOnADiscGivesTheDrive) {
    const std::string table = Scratch() + "/mountinfo";
    // A made-up mount table with a hard disk at "/" and a disc at "/media/ann/DISC". The browsed
    // folder lies below the second mount, whose source "/dev/sr0" supplies the drive name.
    std::ofstream(table) << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "40 22 11:0 / /media/ann/DISC ro,relatime shared:9 - iso9660 /dev/sr0 ro\n";
    setenv("CAIRNSTOW_MOUNT_TABLE", table.c_str(), 1);
    const JobNodeRef job = Job("Burn", {{"Targets/001/Location", "/media/ann/old/"}});
    Open(job);
    std::string start;
    std::string browsed = "/media/ann/DISC/backups";
    // Both locals are captured by reference, so changing browsed later changes what the picker
    // returns without installing a new one.
    form->browseForTarget = [&](const Core::MString&, const Core::MString& from, QPoint, int) {
        start = std::string(from.view());
        return Core::MString(browsed.c_str());
    };
    form->browse_location->click();
    // The picker starts at the current location with its trailing "/" trimmed.
    EXPECT_EQ(start, "/media/ann/old");
    // The folder "backups" is dropped and only the drive is kept, a form that validation accepts;
    // with the folder kept, the save would be refused.
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Location") == "cdw://sr0:"; }));
    EXPECT_TRUE(JobsPageMaySave());

    browsed = "";  // cancelled
    form->browse_location->click();
    EXPECT_EQ(form->Location->text().toStdString(), "cdw://sr0:");
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // run after this one.
    unsetenv("CAIRNSTOW_MOUNT_TABLE");
}
