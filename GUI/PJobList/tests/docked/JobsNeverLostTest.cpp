// The job folder through the docked jobs page as a person uses it: what a
// name typed, a file that does not load, a file's letter case and the
// template command leave in the folder, byte for byte.
#include "DockedJobs.h"
#include "Object/Exception.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTest>

#include <set>
#include <utility>

using namespace DockedJobsTest;

namespace {

namespace fs = std::filesystem;

using JobTest::ValueOf;

// Each case gets a new fixture, and so its own log folder, while the window and the job folder are
// shared by the whole process. Files left by earlier cases are still in the folder, so the cases
// use job names of their own.
class JobsNeverLost : public DockedJobs {
protected:
    void SetUp() override {
        Frame();
        // The plug-ins settle the log folder as they load: errors go to the test's own.
        Core::SetLogDir(logs.Path().c_str());
    }
    std::string ErrorLog() const { return CoreTest::ReadFile(logs.Path() + "/errors.log"); }
    static std::string Bytes(const std::string& file) { return CoreTest::ReadFile(Path(file)); }
    // The names of the job folder's files.
    static std::set<std::string> FolderFiles() {
        // Other cases' files are in here too, so a set taken at one moment is of use mainly to
        // compare with a later one.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Path(""))) names.insert(entry.path().filename().string());
        return names;
    }
    // The job of file read back as the engine reads it.
    static NodeRef Reload(const std::string& file, const char* name) {
        // The text is parsed into a fresh list, so the result comes from the bytes on disk and not
        // from the job the page holds in memory.
        JobNodeRef list = JobTest::NewList();
        JobTest::Load(list, Bytes(file), name);
        return list->FindChild(name);
    }

    // The row is scrolled into view before its rectangle is taken: visualItemRect is in viewport
    // coordinates, and a row out of view would put the click outside the list. A failed ASSERT
    // here leaves this helper but not the calling case.
    void Click(QTreeWidget* list, const char* name) {
        QTreeWidgetItem* row = Row(list, name);
        ASSERT_NE(row, nullptr) << name;
        list->scrollToItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    }
    static bool Current(const char* name) {
        const NodeRef current(Registry()->Get("backup/current_job"));
        return current.IsValid() && current->GetName() == name;
    }
    // The edit box open on a row of list, null when there is none.
    static QLineEdit* NameEditor(QTreeWidget* list) {
        // The editor is found through the keyboard focus; the ancestor check rules out a line edit
        // elsewhere in the window.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor != nullptr && list->isAncestorOf(editor) ? editor : nullptr;
    }
    // Clicks the side bar's task and does not look at the outcome. Callers wait for a file to
    // change, or use NextLook before they check that something stayed as it was.
    void Save() {
        QLabel* save = Task("Save Changes");
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
    }
    // Waits for one more look of the page at the job folder.
    void NextLook(QTreeWidget* list, const char* marker) {
        // A new file's row can show only after the page has read the folder again, so what that
        // look was to do to other files can be checked then. The marker must be a name not yet in
        // the list: a row already there would end the wait at once.
        Put(std::string(marker) + ".xml", JobText(marker, "Normal", "1 KB"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Row(list, marker) != nullptr; }, 30000)) << marker;
    }

    // Whether a window named box shows a text holding text.
    static bool BoxSays(const char* box, const QString& text) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() != box || !window->isVisible()) continue;
            if (auto* msg = window->findChild<QLabel*>("msg"); msg != nullptr && msg->text().contains(text)) return true;
        }
        return false;
    }

    CoreTest::TempFolder logs;
};

// A job with its sources and targets, as the editor saves it.
std::string FullJobText(const char* name) {
    // The cases that damage a file cut into its Settings and Targets tags, so both nodes have to
    // be in the text.
    JobNodeRef job = JobTest::Job(JobTest::NewList(), name);
    job->AddNode(Core::MPathString("Settings/Backup/BackupType"), "Normal");
    job->AddNode(Core::MPathString("Settings/Backup/Compression"), "5");
    job->AddNode(Core::MPathString("Sources/include/home/ann/Documents"), "include");
    job->AddNode(Core::MPathString("Targets/1/Location"), "/media/ann/STICK/backup.cwa");
    job->AddNode(Core::MPathString("Targets/1/Format"), "cwa");
    return JobTest::Saved(job);
}

TEST_F(JobsNeverLost, TheNameTypedIntoANewJobNamesTheNewJobAndNoOther) {
    const std::string slow = JobText("Slow", "Normal", "2 MB");
    Put("Slow.xml", slow);
    QTreeWidget* list = ShowJobs("Slow");
    ASSERT_NE(list, nullptr);
    Click(list, "Slow");
    ASSERT_TRUE(QTest::qWaitFor([] { return Current("Slow"); }, 30000));
    // Taken before the new job is made, so that the comparison at the end proves that exactly one
    // file was added and none went.
    const std::set<std::string> before = FolderFiles();

    QTest::mouseClick(Task("Create New Job"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return NameEditor(list) != nullptr; }, 30000));
    QLineEdit* editor = NameEditor(list);
    EXPECT_EQ(std::string(Registry()->GetString("editing_job").view()), "1");
    editor->selectAll();
    // The typed text holds a slash, which cannot be part of a file name, and outer underscores.
    // "_Nightly/Run_" has to end up as "Nightly Run", in the row, as the current job and in the
    // file's name.
    QTest::keyClicks(editor, "_Nightly/Run_");
    QTest::keyClick(editor, Qt::Key_Return);

    ASSERT_TRUE(QTest::qWaitFor([&] { return Row(list, "Nightly Run") != nullptr; }, 30000));
    EXPECT_NE(Row(list, "Slow"), nullptr);
    EXPECT_EQ(Row(list, "_Nightly/Run_"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([] { return Current("Nightly Run"); }, 30000));
    EXPECT_EQ(std::string(Registry()->GetString("editing_job").view()), "0");

    Save();
    ASSERT_TRUE(QTest::qWaitFor([] { return fs::exists(Path("Nightly Run.xml")); }, 30000));
    // Slow was the selected job when the new one was made, so a name given to the wrong job would
    // show here.
    EXPECT_EQ(Bytes("Slow.xml"), slow);
    std::set<std::string> expected = before;
    expected.insert("Nightly Run.xml");
    EXPECT_EQ(FolderFiles(), expected);
}

TEST_F(JobsNeverLost, AJobFileThatDoesNotLoadIsToldOnceAndNoSaveWritesIt) {
    std::string mangled = FullJobText("Mangled");
    const size_t settings = mangled.find("<node name=\"Settings\">");
    ASSERT_NE(settings, std::string::npos);
    // The 22 characters replaced are the whole tag searched for above. The new text lacks the
    // quote after Settings, so the quoted name does not end where the tag does.
    mangled.replace(settings, 22, "<node name=\"Settings>");
    const std::string unnamed = "<node name=Broken value=nothing>\n";  // no quoted name
    ASSERT_EQ(unnamed.size(), 33u);
    const std::string noJob = "no job in here";
    Put("Mangled.xml", mangled);
    Put("Unnamed.xml", unnamed);
    Put("Textonly.xml", noJob);
    // Written after the three broken files, so once its row shows they were in the folder already.
    Put("Readable.xml", JobText("Readable", "Normal", "3 KB"));
    QTreeWidget* list = ShowJobs("Readable");
    ASSERT_NE(list, nullptr);

    for (const char* name : {"Mangled", "Unnamed", "Textonly"}) EXPECT_EQ(Row(list, name), nullptr) << name;
    // The whole log is kept, so that the later comparison fails on a repeated message as well as
    // on a new one.
    const std::string told = ErrorLog();
    for (const char* file : {"Mangled.xml", "Unnamed.xml", "Textonly.xml"})
        EXPECT_NE(told.find("Invalid job file: " + Path(file)), std::string::npos) << file << "\n" << told;
    EXPECT_TRUE(BoxSays("CWMessage", "Invalid job file: "));

    Save();
    NextLook(list, "AfterBrokenSave");
    EXPECT_EQ(Bytes("Mangled.xml"), mangled);
    EXPECT_EQ(Bytes("Unnamed.xml"), unnamed);
    EXPECT_EQ(Bytes("Textonly.xml"), noJob);
    EXPECT_EQ(ErrorLog(), told) << "told once only";

    // A job given the name of such a file, and back, leaves both files as they were.
    const std::string readable = Bytes("Readable.xml");
    const JobNodeRef jobs(Registry()->Get("backup/job_list"));
    // The job now has the name of a broken file. The save may not write over that file, and
    // Readable.xml has to stay too, as it still holds the job's readable text.
    jobs->FindChild("Readable")->Command("rename", "Mangled");
    Save();
    NextLook(list, "AfterRenameOntoBroken");
    EXPECT_EQ(Bytes("Mangled.xml"), mangled);
    EXPECT_EQ(Bytes("Readable.xml"), readable);
    jobs->FindChild("Mangled")->Command("rename", "Readable");
    Save();
    NextLook(list, "AfterRenameBack");
    EXPECT_EQ(Bytes("Mangled.xml"), mangled);
    EXPECT_EQ(Bytes("Readable.xml"), readable);
}

TEST_F(JobsNeverLost, AJobWhoseFileStopsLoadingKeepsTheUsersBytes) {
    Put("Turned.xml", FullJobText("Turned"));
    QTreeWidget* list = ShowJobs("Turned");
    ASSERT_NE(list, nullptr);
    std::string broken = FullJobText("Turned");
    // Drops the closing quote from the 21-character tag. Were the tag not found, replace would
    // throw and end the case.
    broken.replace(broken.find("<node name=\"Targets\">"), 21, "<node name=\"Targets>");
    Put("Turned.xml", broken);
    NextLook(list, "AfterTurned");
    EXPECT_NE(ErrorLog().find("Invalid job file: " + Path("Turned.xml")), std::string::npos) << ErrorLog();

    // The page loaded the good text earlier; a save must not put that over what the file holds
    // now.
    Save();
    NextLook(list, "AfterTurnedSave");
    EXPECT_EQ(Bytes("Turned.xml"), broken);
}

TEST_F(JobsNeverLost, AJobKeepsTheNameAndLetterCaseOfItsFile) {
    // The name stored inside differs from the file's, and the row is expected as "Zeta", after the
    // file. The upper-case extension shows whether a save makes a second file, Zeta.xml, beside
    // it.
    Put("Zeta.XML", JobText("Stored Otherwise", "Normal", "4 KB"));
    QTreeWidget* list = ShowJobs("Zeta");
    ASSERT_NE(list, nullptr);
    Save();
    NextLook(list, "AfterZetaSave");
    EXPECT_FALSE(fs::exists(Path("Zeta.xml")));
    EXPECT_EQ(ValueOf(Reload("Zeta.XML", "Zeta"), "Size"), "4 KB");

    // Deleted as "Delete Job" does once the person confirms (without a
    // display the question answers Cancel).
    JobNodeRef(JobNodeRef(Registry()->Get("backup/job_list"))->FindChild("Zeta"))->Delete();
    // The name goes in without an extension, and the save that follows has to find Zeta.XML by it.
    Core::MReference<Core::IList<Core::MString>>(Registry()->Get("backup/jobs/delete"))->Add("Zeta");
    Save();
    ASSERT_TRUE(QTest::qWaitFor([] { return !fs::exists(Path("Zeta.XML")); }, 30000));
    EXPECT_FALSE(fs::exists(Path("Zeta.xml")));
}

TEST_F(JobsNeverLost, MakeJobSettingsDefaultWritesTheTemplateAlsoRightAfterASave) {
    Put("Mirrored.xml", JobText("Mirrored", "Mirror", "5 KB"));
    QTreeWidget* list = ShowJobs("Mirrored");
    ASSERT_NE(list, nullptr);
    Save();
    NextLook(list, "AfterMirroredSave");
    Click(list, "Mirrored");
    ASSERT_TRUE(QTest::qWaitFor([] { return Current("Mirrored"); }, 30000));
    // With any earlier template gone, the file's existence below proves that the command wrote it.
    // Removing a file that is not there is no error.
    fs::remove(Path("_default.xml"));
    Save();  // the job's own file is up to date now
    NextLook(list, "AfterMirroredSecondSave");

    auto* form = Frame().Page("Backup", "Jobs");
    auto* menu = form->findChild<QMenu*>("job_popup");
    ASSERT_NE(menu, nullptr);
    QAction* asDefault = menu->findChild<QAction*>("UseAsDefault1");
    ASSERT_NE(asDefault, nullptr);
    asDefault->trigger();
    EXPECT_TRUE(QTest::qWaitFor([] { return fs::exists(Path("_default.xml")); }, 30000));
    EXPECT_EQ(ValueOf(Reload("_default.xml", "_default"), "Settings/Backup/BackupType"), "Mirror");
    fs::remove(Path("_default.xml"));  // later cases make new jobs without a template
}

TEST_F(JobsNeverLost, TheListsKeysReachThePopupMenuAndDeselectingLeavesNoCurrentJob) {
    Put("Keys.xml", JobText("Keys", "Normal", "6 KB"));
    QTreeWidget* list = ShowJobs("Keys");
    ASSERT_NE(list, nullptr);
    Click(list, "Keys");
    ASSERT_TRUE(QTest::qWaitFor([] { return Current("Keys"); }, 30000));
    // Clearing the selection must also empty the registry's current job, on which the key presses
    // below depend.
    list->clearSelection();
    EXPECT_TRUE(QTest::qWaitFor([] { return !NodeRef(Registry()->Get("backup/current_job")).IsValid(); }, 30000));

    // With no job current, the commands the keys give do nothing.
    auto* menu = Frame().Page("Backup", "Jobs")->findChild<QMenu*>("job_popup");
    ASSERT_NE(menu, nullptr);
    QWidget* window = list->window();
    window->activateWindow();
    // Key handling in Qt can depend on the active window and the focus, so both are settled before
    // the first key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    list->setFocus();
    for (const auto& [name, key] : {std::pair{"Delete1", Qt::Key_Delete}, std::pair{"RunJob1", Qt::Key_F9}}) {
        QAction* action = menu->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        int triggered = 0;
        const auto connection = QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
        QTest::keyClick(list, key);
        // The lambda refers to a counter that ends with this pass of the loop, while the action
        // lives on in the shared window.
        QObject::disconnect(connection);
        // Exactly one: a key handled in two places would count twice.
        EXPECT_EQ(triggered, 1) << name;
    }
    EXPECT_TRUE(fs::exists(Path("Keys.xml")));
}

TEST_F(JobsNeverLost, SaveChangesShowsItsWaitBox) {
    Put("Boxed.xml", JobText("Boxed", "Normal", "7 KB"));
    QTreeWidget* list = ShowJobs("Boxed");
    ASSERT_NE(list, nullptr);
    Registry()->SetString("closing", "0");  // the box is for a person, not for the editor closing
    bool shown = false;
    // The timer is set before the click because shown is checked straight after Save returns. It
    // can fire in time only while the save itself runs the event loop, which is when the box
    // should be up.
    QTimer::singleShot(300, [&] { shown = BoxSays("CWProgress", "Saving Backup Jobs..."); });
    Save();
    // The registry is shared by the process and the suite's set-up sets this value just once, so
    // it is put back here for later cases.
    Registry()->SetString("closing", "1");
    EXPECT_TRUE(shown);
    EXPECT_FALSE(BoxSays("CWProgress", "")) << "the box goes with the save";
}

}  // namespace
