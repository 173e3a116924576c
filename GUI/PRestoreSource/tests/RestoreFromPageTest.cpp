// The restore-from page with real archives, opened through
// the file systems of the program folder: from the edit, from the file
// dialog and from the command line; the restore job it publishes, reuses and
// saves.
#include "MRestoreFromPage.h"
#include "ObjectRegistry/RegistryNames.h"
#include "RestoreFromForm.h"
#include "RestoreTestSupport.h"
#include "TempFolder.h"
#include "Uitools.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace RestoreSource;
using namespace RestoreTest;

namespace {

// The password prompt of a person who types answer whenever asked for a
// new password; it remembers the last answer as the real one does.
class TypingPerson : public Core::IObject {
public:
    explicit TypingPerson(const char* answer) : answer_(answer) {}
    Core::MString GetValue(const Core::MString& key) override {
        // The key "new" brings a fresh answer at any time; other keys do so just while nothing is
        // remembered, and "old" never does. A first GetValue("old") thus returns "" and leaves
        // asked at 0, while a first call with another key returns the typed answer and counts 1.
        if (key == "new" || (remembered_.Length() == 0 && key != "old")) {
            ++asked;
            remembered_ = answer_;
        }
        return remembered_;
    }
    void SetValue(const Core::MString& key, const Core::MString& value) override {
        // After "reset" the next question is asked again. "password" puts an answer in place
        // without raising asked.
        if (key == "reset") remembered_ = "";
        if (key == "password") remembered_ = value;
    }
    int asked = 0;

private:
    Core::MString answer_;
    Core::MString remembered_{""};
};

// The archives are made once for the suite and shared by the cases, which open them but do not
// rewrite them. The form, the job folder and the registry strings are new for each case, so no job
// file of one case is found by the next.
class RestoreFromPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        MakeBackup(Scratch() + "/Backups/Daily.cwa");
        MakeBackup(Scratch() + "/Backups/Weekly.cwa");
        // The password holds a space and a letter of two bytes in UTF-8, so the case that reads it
        // back from the job also shows that neither is changed on the way.
        MakeBackup(Scratch() + "/Backups/Secret.cwa", "s3cret w\xc3\xb6rd");
        MakeBackup(Scratch() + "/Backups/NoMarker.cwa", "", true);
    }
    void SetUp() override {
        CloseMessages();
        jobFolder = folder.Path() + "/Jobs";
        Registry()->SetString("config/job_dir", jobFolder.c_str());
        // A page request left by an earlier case would otherwise pass for one made by this case.
        Registry()->SetString("goto_page", "");
        form = new TRestoreFrom;
        // The constructor took over the test program's own arguments. They are dropped before the
        // first tick can run, so the page does not open a backup from them.
        form->commandLine.clear();
        page = std::make_unique<ShownPage>(form);
        // The first tick makes the job tree, and an opening needs that tree, so no case starts
        // before the tick has run.
        ASSERT_TRUE(WaitFor([&] { return !form->Page()->setupPending; }));
    }
    void TearDown() override {
        page.reset();
        CloseMessages();
    }

    // Types name into the edit and presses Enter.
    void Enter(const std::string& name) {
        form->File->setText(QString::fromStdString(name));
        QTest::keyClick(form->File, Qt::Key_Return);
    }
    // Waits until the page has published a restore job from url.
    JobNodeRef Published(const std::string& url) {
        JobNodeRef job;
        WaitFor([&] {
            job = CurrentRestoreJob();
            // The URL is compared because a later opening reuses the job: a valid handle alone
            // could still be the job as the previous backup left it.
            return ValueOf(job, "From") == url;
        });
        return job;
    }
    std::string Archive(const char* name) const { return Scratch() + "/Backups/" + name; }

    CoreTest::TempFolder folder;
    std::string jobFolder;
    TRestoreFrom* form = nullptr;
    std::unique_ptr<ShownPage> page;
};

}  // namespace

TEST_F(RestoreFromPage, AnArchiveTypedIntoTheEditBecomesTheRestoreJob) {
    EXPECT_EQ(Registry()->GetString("page_name"), "restore/restorefrom");
    EXPECT_EQ(Registry()->GetString("restore/restorefrom/sidebars"), "summary,help");
    EXPECT_FALSE(CurrentRestoreJob().IsValid());
    Enter(Archive("Daily.cwa"));
    const std::string url = "cwa://" + Archive("Daily.cwa");
    const JobNodeRef job = Published(url);
    ASSERT_TRUE(job.IsValid()) << ShownMessage() << ErrorLog();
    EXPECT_EQ(std::string(job->GetName().view()), "_restore");
    EXPECT_EQ(ValueOf(job, "Targets/001/TargetType"), "Original Location");
    EXPECT_EQ(ValueOf(job, "Settings/Security/Password"), "<missing>");
    // The two names differ on purpose: the edit ends up with the archive's URL, while the dialog's
    // name keeps the plain path for its next showing.
    EXPECT_EQ(form->File->text().toStdString(), url);
    EXPECT_EQ(form->odlgFileName.toStdString(), Archive("Daily.cwa"));
    const std::string request(Registry()->GetString("goto_page").view());
    // Searched for as a part of the request, since what else the string carries does not matter to
    // this case.
    EXPECT_NE(request.find("|restore/files"), std::string::npos) << request;
    EXPECT_EQ(ShownMessage(), "");
}

// Weekly is opened between the forms because the URL expected is the same for both. Without that
// step Published would find Daily's URL still in the job from the first form and succeed before
// the second name had been opened.
TEST_F(RestoreFromPage, EveryFormOfAnArchiveNameOpensThatArchive) {
    const std::string url = "cwa://" + Archive("Daily.cwa");
    for (const std::string& typed : {"file://" + Archive("Daily.cwa"), "cwa://file://" + Archive("Daily.cwa")}) {
        Enter(typed);
        const JobNodeRef job = Published(url);
        ASSERT_TRUE(job.IsValid()) << typed << ": " << ShownMessage() << ErrorLog();
        EXPECT_EQ(form->File->text().toStdString(), url) << typed;
        EXPECT_EQ(ShownMessage(), "") << typed;
        Enter(Archive("Weekly.cwa"));  // the next form opens anew
        ASSERT_TRUE(Published("cwa://" + Archive("Weekly.cwa")).IsValid());
    }
}

// Changes the published job as later pages would, opens another backup through the dialog, and
// checks which changes stay and which follow the new archive.
TEST_F(RestoreFromPage, ASecondOpeningReusesTheJobAndFollowsTheNewBackup) {
    Enter(Archive("Daily.cwa"));
    const JobNodeRef first = Published("cwa://" + Archive("Daily.cwa"));
    ASSERT_TRUE(first.IsValid());
    // What the restore files and status pages set in the job.
    first->AddNode(Core::MPathString("Sources/include"), "");
    // A node made with a parent joins that parent's children, so it stays in the tree although
    // this handle is dropped at once.
    JobNodeRef(new JobNode(("cwa://" + Archive("Daily.cwa")).c_str(), first->FindNode("Sources/include", false)));
    first->AddNode(Core::MPathString("Targets/001/TargetType"), "Alternate Location");

    form->openDialog = [&] { return QString::fromStdString(Archive("Weekly.cwa")); };
    form->browse_file->click();
    const std::string url = "cwa://" + Archive("Weekly.cwa");
    const JobNodeRef second = Published(url);
    ASSERT_TRUE(second.IsValid());
    // Equal ids show that it is the same object and not a new job with copied values.
    EXPECT_EQ(second->GetId32(), first->GetId32());
    // The child was added under Daily's URL and must now bear Weekly's: included sources move
    // along with the backup, while the target type chosen above stays.
    EXPECT_EQ(std::string(second->FindNode("Sources/include", false)->GetChild(0)->GetName().view()), url);
    EXPECT_EQ(ValueOf(second, "Targets/001/TargetType"), "Alternate Location");

    form->openDialog = [] { return QString(); };  // cancelled
    // click() runs the handler before it returns, so the unchanged names can be checked straight
    // away without waiting for a tick.
    form->browse_file->click();
    EXPECT_EQ(form->File->text().toStdString(), url);
    EXPECT_EQ(form->odlgFileName.toStdString(), Archive("Weekly.cwa"));
}

TEST_F(RestoreFromPage, WhatCannotBeOpenedSaysSoAndChangesNoJob) {
    struct Case {
        std::string typed;
        std::string message;
    };
    // A folder with an archive's ending shows that the name alone is not enough.
    std::filesystem::create_directories(Archive("folder.cwa"));
    CoreTest::WriteFile(Archive("Old.zip"), "PK");
    const Case cases[] = {
        {Archive("Old.zip"), "Unable to open " + Archive("Old.zip")},  // no file system serves "zip"
        {Archive("Missing.cwa"), "Unable to open " + Archive("Missing.cwa")},
        {Archive("NoMarker.cwa"), "Unable to open " + Archive("NoMarker.cwa")},
        {Archive("folder.cwa"), "Unable to open " + Archive("folder.cwa")},
        {"", "Unable to open "},
        {"log://today", "Unable to open log://today"},  // no file system serves "log"
        {"cwa://" + Scratch() + "/Backups", "Unable to open cwa://" + Scratch() + "/Backups"},  // no archive in it
    };
    for (const Case& c : cases) {
        // Closes the previous name's message first, so the text read below belongs to this one.
        CloseMessages();
        Enter(c.typed);
        EXPECT_TRUE(WaitFor([&] { return ShownMessage() == c.message; })) << c.typed << ": " << ShownMessage();
        EXPECT_FALSE(CurrentRestoreJob().IsValid()) << c.typed;
    }
    // A refused opening must not leave a half-made job in the tree either, since a later save
    // would write it to the job folder.
    EXPECT_EQ(form->Page()->jobList->GetChildCount(), 0);
}

TEST_F(RestoreFromPage, AnEncryptedArchiveAsksForItsPasswordAndTheJobRecordsIt) {
    const Core::MReference<Core::IObject> real = Registry()->Get(Core::RegistryNames::kRestorePwd);
    const Core::MReference<TypingPerson> person(new TypingPerson("s3cret w\xc3\xb6rd"));
    // Both names get the same object, so an answer typed for one is remembered for the other.
    for (const char* name : {Core::RegistryNames::kRestorePwd, Core::RegistryNames::kRestorePwd2})
        Registry()->Set(name, Core::MReference<Core::IObject>(person));
    Enter(Archive("Secret.cwa"));
    const JobNodeRef job = Published("cwa://" + Archive("Secret.cwa"));
    // An EXPECT and not an ASSERT: a failing ASSERT would leave the case here, before the loop at
    // the end puts the real prompt back for the cases that follow.
    EXPECT_TRUE(job.IsValid()) << ShownMessage();
    // The number of questions is left open; what matters is that the password came from the prompt
    // at least once.
    EXPECT_GE(person->asked, 1);
    EXPECT_EQ(ValueOf(job, "Settings/Security/Password"), "s3cret w\xc3\xb6rd");
    for (const char* name : {Core::RegistryNames::kRestorePwd, Core::RegistryNames::kRestorePwd2})
        Registry()->Set(name, real);
}

TEST_F(RestoreFromPage, ANameTooShortEmptiesTheCurrentJob) {
    Enter(Archive("Daily.cwa"));
    ASSERT_TRUE(Published("cwa://" + Archive("Daily.cwa")).IsValid());
    form->odlgFileName = " a.cw ";
    // " a.cw " has four characters once trimmed, one short of the least length accepted. The
    // handler is called directly because Enter would go through FileKeyPress, which refuses a name
    // that is no file with a message, and this path must stay silent.
    form->browse_fileClick(true);
    EXPECT_EQ(form->File->text().toStdString(), "");
    EXPECT_FALSE(CurrentRestoreJob().IsValid());
    EXPECT_EQ(ShownMessage(), "");
}

TEST_F(RestoreFromPage, SaveWritesTheRestoreJobForTheOwnerOnly) {
    // Fetches the page by its registry name, as another page has to, which also shows that the
    // set-up filed it there.
    Core::MReference<ICommandable> restorePage(Registry()->Get(kPageName));
    // The tree exists by now but has no children, so the loop over the jobs ends at once and no
    // file appears.
    restorePage->Command("save");  // nothing to write yet
    EXPECT_FALSE(std::filesystem::exists(jobFolder + "/_restore.xml"));
    Enter(Archive("Daily.cwa"));
    ASSERT_TRUE(Published("cwa://" + Archive("Daily.cwa")).IsValid());
    // Joins the job tree beside "_restore", to show that the save passes over a job of this name.
    JobNodeRef(new JobNode("default", form->Page()->jobList));
    restorePage->Command("save");
    const std::string saved = jobFolder + "/_restore.xml";
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions: reading and
    // writing for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(CoreTest::ReadFile(saved).find("cwa://" + Archive("Daily.cwa")), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(jobFolder + "/default.xml"));
    EXPECT_FALSE(restorePage->GetCommands().IsValid());
}

// The save-to page refused an earlier save of the backup jobs: that refusal
// blocked that run only, and the restore's status page finds it cleared.
TEST_F(RestoreFromPage, SaveClearsARefusalLeftByTheBackupJobs) {
    Core::MReference<ICommandable> restorePage(Registry()->Get(kPageName));
    Enter(Archive("Daily.cwa"));
    ASSERT_TRUE(Published("cwa://" + Archive("Daily.cwa")).IsValid());
    // Set after the opening has been published, so the "0" found below comes from the save and not
    // from the opening.
    Registry()->SetString("abort_run", "1");
    restorePage->Command("save");
    EXPECT_EQ(std::string(Registry()->GetString("abort_run").view()), "0");
    EXPECT_TRUE(std::filesystem::exists(jobFolder + "/_restore.xml"));
}

TEST_F(RestoreFromPage, TheBackupOnTheCommandLineOpensOnceTheWindowIsUp) {
    // Replaces the form from SetUp, whose command line was emptied. The new form gets its
    // arguments before the event loop runs, hence before its first tick.
    page.reset();
    form = new TRestoreFrom;
    form->commandLine = {QString::fromStdString(Archive("Weekly.cwa"))};
    page = std::make_unique<ShownPage>(form);
    QSignalSpy ticks(form->update, &QTimer::timeout);
    // The first tick does the set-up; by the third, the command line would have been opened if the
    // page did not wait for the window.
    ASSERT_TRUE(WaitFor([&] { return ticks.count() >= 3; }));
    EXPECT_FALSE(CurrentRestoreJob().IsValid());  // not before the main window is up
    UiCommon::SetAppVisible();
    const JobNodeRef job = Published("cwa://" + Archive("Weekly.cwa"));
    ASSERT_TRUE(job.IsValid()) << ShownMessage();
    // Empties the published job, so a second opening of the same backup would show up as a valid
    // job during the next three ticks.
    Registry()->Set("restore/current_job", Core::MReference<Core::IObject>());
    ticks.clear();
    ASSERT_TRUE(WaitFor([&] { return ticks.count() >= 3; }));
    EXPECT_FALSE(CurrentRestoreJob().IsValid());  // once only
}

// The template is read from this case's own job folder, so it has to be there before the first
// opening. Its values win over the built-in ones: the target type becomes "Single Folder", where
// the first case, without a template, gets "Original Location". The root's name is not taken over;
// the job is still called "_restore".
TEST_F(RestoreFromPage, AFirstOpeningStartsFromTheRestoreTemplateOfTheJobFolder) {
    // The fixture names the job folder but does not make it, and the file below needs it.
    std::filesystem::create_directories(jobFolder);
    CoreTest::WriteFile(jobFolder + "/_restore_default.xml",
                        "<node name=\"_restore_default\">\r\n"
                        "  <node name=\"Settings\">\r\n"
                        "    <node name=\"Replace\" value=\"Older\"/>\r\n"
                        "  </node>\r\n"
                        "  <node name=\"Targets\">\r\n"
                        "    <node name=\"001\">\r\n"
                        "      <node name=\"TargetType\" value=\"Single Folder\"/>\r\n"
                        "    </node>\r\n"
                        "  </node>\r\n"
                        "</node>\r\n");
    Enter(Archive("Daily.cwa"));
    const JobNodeRef job = Published("cwa://" + Archive("Daily.cwa"));
    ASSERT_TRUE(job.IsValid()) << ShownMessage();
    EXPECT_EQ(std::string(job->GetName().view()), "_restore");
    EXPECT_EQ(ValueOf(job, "Settings/Replace"), "Older");
    EXPECT_EQ(ValueOf(job, "Targets/001/TargetType"), "Single Folder");
}
