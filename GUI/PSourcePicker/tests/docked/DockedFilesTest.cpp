// The files pages as the editor has them: the real plug-in docked twice in
// the real main window, driven through the registry and the keys and widgets
// a person uses.
#include "DockedFrame.h"
#include "DockedSourcePicker.h"
#include "ItemRoles.h"
#include "JobTestSupport.h"
#include "TempFolder.h"

#include "ObjectRegistry/IObjectRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using TestScreen::DockedFrame;
using namespace DockedSourcePicker;

namespace {

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

std::string StateOf(const QTreeWidget* list, const char* name) {
    QTreeWidgetItem* row = Row(list, name);
    return row == nullptr ? "<none>" : row->data(0, ItemRole::StateIndex).toString().toStdString();
}

using JobTest::Listed;

// The backup files page on screen over a real folder tree, reached by typing
// its path into the address bar.
class DockedBackupFiles : public ::testing::Test {
protected:
    // Beside the program, not among the many folders of the temp folder: the
    // address search lists every folder on the way.
    static void SetUpTestSuite() {
        folder = new CoreTest::TempFolder(std::filesystem::path(Core::GetAppPath()).parent_path().string());
        namespace fs = std::filesystem;
        fs::create_directories(folder->Path() + "/tree/sub");
        fs::create_directories(folder->Path() + "/tree/cw20_data001");
        for (const char* name : {"holiday.jpg", "letter.txt", "taxes.ods"})
            std::ofstream(folder->Path() + "/tree/" + name) << name;
    }
    static void TearDownTestSuite() { delete folder; }

    void SetUp() override {
        ASSERT_NE(page, nullptr);
        job = JobTest::Job(JobTest::NewList(), "Daily");
        SetJob("backup/current_job", job);
        ASSERT_TRUE(Frame().Show("Backup", "Files"));
        ASSERT_TRUE(WaitFor([&] { return page->windowTitle() == "Select Files,Backup Job: Daily"; }));
        QLineEdit* address = page->findChild<QComboBox*>("aview")->lineEdit();
        address->setText(QString::fromStdString(folder->Path() + "/tree"));
        QTest::keyClick(address, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return Row(list, "letter.txt") != nullptr; }));
    }
    void TearDown() override { SetJob("backup/current_job", NodeRef()); }

    // Picks the rows and presses key in the list, as a person does.
    void Press(Qt::Key key, std::initializer_list<const char*> names) {
        list->clearSelection();
        for (const char* name : names) Row(list, name)->setSelected(true);
        list->window()->activateWindow();
        list->setFocus();
        ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }));
        QTest::keyClick(list, key);
    }

    static inline CoreTest::TempFolder* folder = nullptr;
    QWidget* page = Frame().Page("Backup", "Files");
    QTreeWidget* list = page != nullptr ? page->findChild<QTreeWidget*>("lview") : nullptr;
    JobNodeRef job;
};

}  // namespace

TEST(DockedFilesPages, TheFrameDocksTheBackupAndTheRestorePage) {
    QWidget* backup = Frame().Page("Backup", "Files");
    QWidget* restore = Frame().Page("Restore", "Files");
    ASSERT_NE(backup, nullptr);
    ASSERT_NE(restore, nullptr);
    EXPECT_NE(backup, restore);
    // The frame makes both before either has ticked: the second is the restore page all the same.
    EXPECT_TRUE(backup->windowTitle().contains("Backup Job")) << backup->windowTitle().toStdString();
    EXPECT_TRUE(restore->windowTitle().contains("Restore Files")) << restore->windowTitle().toStdString();
    EXPECT_EQ(Registry()->GetString("backup/files/sidebars"), "details,summary,help,search");
    EXPECT_EQ(Registry()->GetString("restore/files/sidebars"), "details,summary,help");
}

TEST_F(DockedBackupFiles, InsAndDelTickTheJobsSourcesAndTheSavedJobShowsThem) {
    EXPECT_EQ(Row(list, "cw20_data001"), nullptr);
    EXPECT_EQ(StateOf(list, "letter.txt"), "1");

    Press(Qt::Key_Insert, {"letter.txt", "sub"});
    EXPECT_TRUE(WaitFor([&] { return StateOf(list, "letter.txt") == "3" && StateOf(list, "sub") == "3"; }));
    const std::string included = Listed(job, "Sources/include");
    EXPECT_NE(included.find("letter.txt"), std::string::npos) << included;
    EXPECT_NE(included.find("sub"), std::string::npos) << included;
    EXPECT_EQ(StateOf(list, "taxes.ods"), "1");

    Press(Qt::Key_Delete, {"letter.txt", "taxes.ods"});  // only the ticked row changes
    EXPECT_TRUE(WaitFor([&] { return StateOf(list, "letter.txt") == "1"; }));
    EXPECT_EQ(Listed(job, "Sources/include").find("letter.txt"), std::string::npos);
    EXPECT_EQ(Listed(job, "Sources/include").find("taxes.ods"), std::string::npos);

    SaveJobFile(job, (folder->Path() + "/Daily.xml").c_str());
    const std::string saved = CoreTest::ReadFile(folder->Path() + "/Daily.xml");
    EXPECT_NE(saved.find("\"sub\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("letter.txt"), std::string::npos) << saved;
}

TEST(DockedFilesPages, APageOutOfSightStandsStillUntilItIsShown) {
    SetJob("backup/current_job", JobTest::Job(JobTest::NewList(), "Daily"));
    SetJob("restore/current_job", JobTest::Job(JobTest::NewList(), "_restore"));
    auto* backup = Frame().Page("Backup", "Files")->findChild<QTimer*>("update");
    auto* restore = Frame().Page("Restore", "Files")->findChild<QTimer*>("update");
    ASSERT_TRUE(Frame().Show("Backup", "Files"));
    EXPECT_TRUE(WaitFor([&] { return !restore->isActive(); }));
    EXPECT_TRUE(backup->isActive());
    ASSERT_TRUE(Frame().Show("Restore", "Files"));
    EXPECT_TRUE(restore->isActive());
    EXPECT_TRUE(WaitFor([&] { return !backup->isActive(); }));
    SetJob("backup/current_job", NodeRef());
    SetJob("restore/current_job", NodeRef());
}
