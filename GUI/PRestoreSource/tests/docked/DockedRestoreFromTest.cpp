// The restore-from page as the editor has it: the real plug-in docked in the
// real main window beside the restore files page, a backup typed into its
// edit, and the restore job both pages work on.
#include "DockedRestore.h"
#include "PageCommands.h"
#include "Uitools.h"

#include <QLabel>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace DockedRestore;

namespace {

QTreeWidgetItem* Row(const QTreeWidget* list, const char* name) {
    return list->findItems(name, Qt::MatchExactly, 0).value(0);
}

}  // namespace

TEST_F(DockedRestoreFrom, ATypedBackupBecomesTheRestoreJobWhoseFilesAreListed) {
    const std::string url = "cwa://" + Archive("Daily.cwa");
    Enter(Archive("Daily.cwa"));
    const JobNodeRef job = Published(url);
    ASSERT_TRUE(job.IsValid()) << TestScreen::ShownMessage();
    EXPECT_EQ(std::string(job->GetName().view()), "_restore");
    EXPECT_EQ(ValueOf(job, "Targets/001/TargetType"), "Original Location");
    EXPECT_EQ(TestScreen::ShownMessage(), "");

    // The page asks the frame for the restore files page, which lists the backup.
    QWidget* files = Frame().Page("Restore", "Files");
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(WaitFor([&] { return UiCommon::PageIsVisible(files); }));
    auto* list = files->findChild<QTreeWidget*>("lview");
    EXPECT_TRUE(WaitFor([&] { return Row(list, "notes.txt") != nullptr && Row(list, "docs") != nullptr; }));
    EXPECT_EQ(Row(list, "cw20_a9f8002ac1372211"), nullptr);

    // A second opening keeps the job and follows the new backup.
    ASSERT_TRUE(Frame().Show("Restore", "RestoreFrom"));
    Enter(Archive("Weekly.cwa"));
    const JobNodeRef second = Published("cwa://" + Archive("Weekly.cwa"));
    ASSERT_TRUE(second.IsValid());
    EXPECT_EQ(second->GetId32(), job->GetId32());
}

// The frame's "Continue to ..." link of the page's container.
static QLabel* ContinueLink(QWidget* page) {
    for (QWidget* up = page->parentWidget(); up != nullptr; up = up->parentWidget())
        if (auto* link = up->findChild<QLabel*>("LNext")) return link;
    return nullptr;
}

// A path typed and not yet taken with Enter is taken when the person goes
// on with the link: the files page lists that backup, or the page says why not.
TEST_F(DockedRestoreFrom, ATypedBackupIsTakenByTheContinueLinkOrRefusedWithAMessage) {
    auto* edit = form->findChild<QLineEdit*>("File");
    const auto typeOnly = [&](const std::string& name) {
        ASSERT_TRUE(Frame().Show("Restore", "RestoreFrom"));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(name));
    };
    const auto goOn = [&] {
        QLabel* link = ContinueLink(form);
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(WaitFor([&] { return link->isVisible() && link->text() == "Continue to Select Files"; }))
            << link->text().toStdString();
        QTest::mouseClick(link, Qt::LeftButton);
    };

    typeOnly(Archive("Weekly.cwa"));
    goOn();
    const JobNodeRef job = Published("cwa://" + Archive("Weekly.cwa"));
    ASSERT_TRUE(job.IsValid()) << TestScreen::ShownMessage();
    QWidget* files = Frame().Page("Restore", "Files");
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(WaitFor([&] { return UiCommon::PageIsVisible(files); }));
    auto* list = files->findChild<QTreeWidget*>("lview");
    EXPECT_TRUE(WaitFor([&] { return Row(list, "notes.txt") != nullptr; }));

    typeOnly(Archive("Missing.cwa"));
    goOn();
    EXPECT_TRUE(WaitFor([&] { return TestScreen::ShownMessage() == "Unable to open " + Archive("Missing.cwa"); }))
        << TestScreen::ShownMessage();
}

TEST_F(DockedRestoreFrom, AMissingBackupCannotBeOpened) {
    Enter(Archive("Missing.cwa"));
    EXPECT_TRUE(WaitFor([&] { return TestScreen::ShownMessage() == "Unable to open " + Archive("Missing.cwa"); }))
        << TestScreen::ShownMessage();
}

TEST_F(DockedRestoreFrom, SaveWritesTheRestoreJobForTheOwnerOnly) {
    Enter(Archive("Daily.cwa"));
    ASSERT_TRUE(Published("cwa://" + Archive("Daily.cwa")).IsValid());
    Core::MReference<ICommandable> page(Registry()->Get("restore/restorefrom"));
    ASSERT_TRUE(page.IsValid());
    page->Command("save");
    const std::string saved = Archive("Jobs/_restore.xml");
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(CoreTest::ReadFile(saved).find("cwa://" + Archive("Daily.cwa")), std::string::npos);
}
