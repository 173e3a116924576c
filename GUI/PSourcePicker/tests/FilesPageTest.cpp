// The files pages as the editor drives them: the backup page over a real
// folder reached through the address search, the restore page over an
// archive; rows picked with Select and Deselect, the details text, the size
// sort and Refresh.
#include "FilesTestSupport.h"
#include "IO/IArchiveFileSystem.h"
#include "ItemRoles.h"
#include "IO/IFileSystemHandler.h"
#include "JobFile.h"
#include "JobTestSupport.h"
#include "MFilesPage.h"
#include "TempFolder.h"

#include <QHeaderView>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace FilesTest;
using SourcePicker::TFiles;

namespace {

using JobTest::Listed;

// Drives the backup page with a job of its own for each test. GoogleTest makes a new fixture
// object per test, so the job list and the job are fresh, while the pages and the folder on disk
// are shared and carry over what earlier tests left in them.
class BackupFilesPage : public ::testing::Test {
protected:
    // One folder for the suite: the tree keeps the folders it has listed.
    static void SetUpTestSuite() {
        folder = new CoreTest::TempFolder(std::filesystem::path(Core::GetAppPath()).parent_path().string());
        namespace fs = std::filesystem;
        fs::create_directories(folder->Path() + "/tree/sub");
        // The tests expect no row for this folder, although it lies on disk beside "sub".
        fs::create_directories(folder->Path() + "/tree/cw20_data001");
        // The sizes are 10, 2048 and 1048576 bytes, so ascending size is the reverse of ascending
        // name order and the two sorts cannot be confused. Each temporary stream closes at the end
        // of its statement, which puts the bytes on disk.
        std::ofstream(folder->Path() + "/tree/small.txt") << std::string(10, 'x');
        std::ofstream(folder->Path() + "/tree/medium.bin") << std::string(2048, 'x');
        std::ofstream(folder->Path() + "/tree/Large.dat") << std::string(1 << 20, 'x');
    }
    static void TearDownTestSuite() { delete folder; }
    void SetUp() override {
        pages.Show(pages.backup);
        job = JobTest::Job(list, "Daily");
        SetJob("backup/current_job", job);
        // The page binds to the job some time after the notice, so the title is awaited as the
        // sign that later picks will edit this job.
        ASSERT_TRUE(WaitFor([&] { return pages.backup->windowTitle() == "Select Files,Backup Job: Daily"; }));
    }
    // An empty reference unbinds the shared page, so the next test does not start on this test's
    // job.
    void TearDown() override { SetJob("backup/current_job", NodeRef()); }

    // Types the folder's path into the address bar and presses Enter.
    void GoToTree() {
        QLineEdit* address = form->aview->lineEdit();
        address->setText(QString::fromStdString(folder->Path() + "/tree"));
        QTest::keyClick(address, Qt::Key_Return);
        // The folder is listed some time after Enter; a row for one of its files shows that the
        // list has arrived there.
        ASSERT_TRUE(WaitFor([&] { return Row(form->lview, "small.txt") != nullptr; })) << ErrorLog();
    }
    // Makes the selection exactly the given names. Each must already have a row, since the result
    // of Row is used without a check.
    void Pick(std::initializer_list<const char*> names) {
        form->lview->clearSelection();
        for (const char* name : names) Row(form->lview, name)->setSelected(true);
    }
    std::string StateOf(const char* name) {
        QTreeWidgetItem* row = Row(form->lview, name);
        return row == nullptr ? "<none>" : row->data(0, ItemRole::StateIndex).toString().toStdString();
    }

    Pages& pages = TheFilesPages();
    TFiles* form = pages.backup;
    // Beside the program, not among the many folders of the temp folder:
    // the address search lists every folder on the way.
    static inline CoreTest::TempFolder* folder = nullptr;
    JobNodeRef list = JobTest::NewList();
    JobNodeRef job;
};

}  // namespace

// Follows one job through picking, unpicking and saving. In the rows' state, "1" stands for
// unticked and "3" for ticked.
TEST_F(BackupFilesPage, SelectAndDeselectEditTheJobsSourcesAndTheRowsFollow) {
    EXPECT_EQ(Registry()->GetString("page_name").view().empty(), false);
    EXPECT_EQ(Registry()->GetString("backup/files/sidebars"), "details,summary,help,search");
    GoToTree();
    EXPECT_EQ(Row(form->lview, "cw20_data001"), nullptr);
    EXPECT_NE(Row(form->lview, "sub"), nullptr);
    EXPECT_EQ(StateOf("small.txt"), "1");

    Pick({"small.txt", "sub"});
    form->Include1->trigger();
    const std::string included = Listed(job, "Sources/include");
    EXPECT_NE(included.find("small.txt"), std::string::npos) << included;
    EXPECT_NE(included.find("sub"), std::string::npos) << included;
    // The job is edited by the time trigger returns and is checked at once above; the rows catch
    // up later and have to be waited for.
    EXPECT_TRUE(WaitFor([&] { return StateOf("small.txt") == "3" && StateOf("sub") == "3"; }));
    EXPECT_EQ(StateOf("medium.bin"), "1");

    // A mixed selection: small.txt is included and medium.bin is not. Deselect must take out the
    // first and must not bring the second into the job.
    Pick({"small.txt", "medium.bin"});
    form->Deselect1->trigger();  // only the ticked row changes
    EXPECT_EQ(Listed(job, "Sources/include").find("small.txt"), std::string::npos);
    EXPECT_TRUE(WaitFor([&] { return StateOf("small.txt") == "1"; }));
    EXPECT_EQ(Listed(job, "Sources/include").find("medium.bin"), std::string::npos);

    // Only "sub" is still included, so the saved text must hold it and no small.txt. The job file
    // is written beside "tree", not inside it, so the listed folder gains no row.
    SaveJobFile(job, (folder->Path() + "/Daily.xml").c_str());
    const std::string saved = CoreTest::ReadFile(folder->Path() + "/Daily.xml");
    EXPECT_NE(saved.find("\"sub\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("small.txt"), std::string::npos) << saved;
}

TEST_F(BackupFilesPage, TheDetailsTextDescribesTheSelection) {
    GoToTree();
    Pick({"small.txt"});
    // The text is published after the selection changes, hence the wait. For one row only the
    // beginning is compared, as more details may follow the name; for several rows the whole text
    // is the count.
    EXPECT_TRUE(WaitFor([&] {
        return Registry()->GetString("backup/files/details_string").view().starts_with("<b>small.txt</b><br>");
    })) << Registry()->GetString("backup/files/details_string").view();
    Pick({"small.txt", "medium.bin", "Large.dat"});
    EXPECT_TRUE(WaitFor([&] { return Registry()->GetString("backup/files/details_string") == "3 items selected"; }));
}

TEST_F(BackupFilesPage, SizeSortsByBytesAndRefreshListsAgain) {
    GoToTree();
    // Emitting the header's signal stands in for a click on the size column. The first click sorts
    // ascending and the second descending; both orders are checked without a wait, so sorting must
    // be finished when the signal returns.
    emit form->lview->header()->sectionClicked(1);
    const auto files = [&] {
        std::vector<std::string> names;
        // Keeps only the three files of known size, so the folder's row and files added by a test
        // do not disturb the comparison.
        for (const std::string& row : Rows(form->lview))
            if (row == "small.txt" || row == "medium.bin" || row == "Large.dat") names.push_back(row);
        return names;
    };
    EXPECT_EQ(files(), (std::vector<std::string>{"small.txt", "medium.bin", "Large.dat"}));
    emit form->lview->header()->sectionClicked(1);
    EXPECT_EQ(files(), (std::vector<std::string>{"Large.dat", "medium.bin", "small.txt"}));

    // The new file must show up after Refresh, while the descending order and the left-out folder
    // stay as they were before it.
    std::ofstream(folder->Path() + "/tree/added.txt") << "new";
    form->Refresh1->trigger();
    EXPECT_TRUE(WaitFor([&] { return Row(form->lview, "added.txt") != nullptr; }));
    EXPECT_EQ(form->sort->Order(), Qt::DescendingOrder);
    EXPECT_EQ(Row(form->lview, "cw20_data001"), nullptr);
}

// Binds the restore page to four jobs in turn, one naming an archive by its archive URL, one
// naming nothing, one naming the same archive as a file, and then none at all.
TEST(RestoreFilesPage, TheRestoreJobsArchiveIsListedUnderRestoreSource) {
    Pages& pages = TheFilesPages();
    pages.Show(pages.restore);
    EXPECT_EQ(Registry()->GetString("restore/files/sidebars"), "details,summary,help");
    const std::string archive = Scratch() + "/Backup.cwa";
    Core::MReference<IArchiveFileSystem> writer(Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString("cwa://")));
    writer->OpenArchive(Core::MPathString(archive.c_str()), "cwo");
    // One nested file, one at the top and one under the folder name that the page leaves out. Each
    // stream is closed before the next is opened, and the archive is closed last, before the page
    // reads it.
    for (const char* path : {"docs/report.txt", "notes.txt", "cw20_data001/catalog"}) {
        Core::MReference<Core::IByteStream> out = writer->OpenStream(path, "cwo");
        out->Write("data", 4);
        out->Close();
    }
    writer->CloseArchive();

    const JobNodeRef list = JobTest::NewList();
    const JobNodeRef job = JobTest::Job(list, "_restore");
    const std::string url = "cwa://" + archive;
    job->AddNode(Core::MPathString("From"), url.c_str());
    SetJob("restore/current_job", job);
    TFiles* form = pages.restore;
    EXPECT_TRUE(WaitFor([&] { return form->windowTitle().toStdString() == "Select Files,Restore Files: " + url; }));
    EXPECT_TRUE(WaitFor([&] { return Row(form->lview, "notes.txt") != nullptr; })) << ErrorLog();
    EXPECT_NE(Row(form->lview, "docs"), nullptr);
    EXPECT_EQ(Row(form->lview, "cw20_data001"), nullptr);
    // topLevelItem and child return null for a missing index, so the counts are asserted before
    // the items are used.
    ASSERT_GE(form->tview->topLevelItemCount(), 1);
    EXPECT_EQ(form->tview->topLevelItem(0)->text(0).toStdString(), "Restore Source");
    ASSERT_GE(form->tview->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(form->tview->topLevelItem(0)->child(0)->text(0).toStdString(), "Backup.cwa");

    form->lview->clearSelection();
    Row(form->lview, "notes.txt")->setSelected(true);
    // Picking works as on the backup page: the entry lands in the restore job's own
    // "Sources/include".
    form->Include1->trigger();
    EXPECT_NE(Listed(job, "Sources/include").find("notes.txt"), std::string::npos) << Listed(job, "Sources/include");

    const JobNodeRef bare = JobTest::Job(list, "_bare");  // no "From": the empty text
    SetJob("restore/current_job", bare);
    EXPECT_TRUE(WaitFor([&] { return form->windowTitle() == "Select Files,Restore Files: "; }));
    // The rows of the archive shown before must go, not just the title change.
    EXPECT_TRUE(WaitFor([&] { return Row(form->lview, "notes.txt") == nullptr; }));
    // A restore job written by hand names the archive file by its local URL:
    // the tree still opens the archive, not the file.
    const JobNodeRef byFile = JobTest::Job(list, "_restore_by_file");
    byFile->AddNode(Core::MPathString("From"), ("file://" + archive).c_str());
    SetJob("restore/current_job", byFile);
    EXPECT_TRUE(WaitFor([&] { return form->windowTitle().toStdString() == "Select Files,Restore Files: file://" + archive; }));
    EXPECT_TRUE(WaitFor([&] { return Row(form->lview, "notes.txt") != nullptr && Row(form->lview, "docs") != nullptr; }))
        << ErrorLog();

    SetJob("restore/current_job", NodeRef());
    EXPECT_TRUE(WaitFor([&] { return form->windowTitle() == "Select Files,No Selection"; }));
}
