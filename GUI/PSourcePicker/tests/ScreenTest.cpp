// The files pages on a real X server, as a person sees them. These cases run
// only with CW_TEST_SCREEN (the "screen" label).
#include "FilesTestSupport.h"
#include "IO/IArchiveFileSystem.h"
#include "IO/IFileSystemHandler.h"
#include "JobTestSupport.h"
#include "MFilesPage.h"
#include "TempFolder.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace FilesTest;

namespace {

// How many pixels of shot inside the row's check box have colour.
int PixelsOf(const QImage& shot, const QWidget* window, QTreeWidget* list, QTreeWidgetItem* row, QColor colour) {
    // The shot is taken to start at the window frame's corner, while widget positions count from
    // the area inside the frame. With the frame at (100, 100) and the inside at (104, 130), each
    // position moves by (4, 30).
    const QPoint origin = window->geometry().topLeft() - window->frameGeometry().topLeft();
    // An item's rectangle is relative to the list's viewport, so it is first mapped to the window
    // and then moved by the frame's offset.
    QRect cell = list->visualItemRect(row).translated(list->viewport()->mapTo(window, QPoint(0, 0)) + origin);
    cell.setWidth(22);  // the state picture sits at the cell's left end
    int found = 0;
    // Positions outside the shot are skipped, and only exact matches count, so blended edge pixels
    // of the tick do not.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (shot.valid(x, y) && shot.pixelColor(x, y) == colour) ++found;
    return found;
}

const QColor kTick(0, 128, 0);

}  // namespace

// Includes one of three files and looks for the tick's green in the drawn rows: it must be in the
// picked row and in neither of the others.
TEST(Screen, TheBackupPageShowsTickedAndUntickedRows) {
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    Pages& pages = TheFilesPages();
    pages.Show(pages.backup);
    QWidget* window = &pages.tabs;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    CoreTest::TempFolder folder(std::filesystem::path(Core::GetAppPath()).parent_path().string());
    for (const char* name : {"holiday.jpg", "letter.txt", "taxes.ods"}) std::ofstream(folder / name) << name;
    const JobNodeRef list = JobTest::NewList();
    const JobNodeRef job = JobTest::Job(list, "Daily");
    SetJob("backup/current_job", job);
    SourcePicker::TFiles* form = pages.backup;
    ASSERT_TRUE(WaitFor([&] { return form->windowTitle() == "Select Files,Backup Job: Daily"; }));
    form->aview->lineEdit()->setText(QString::fromStdString(folder.Path()));
    QTest::keyClick(form->aview->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Row(form->lview, "letter.txt") != nullptr; }));
    form->lview->clearSelection();
    Row(form->lview, "letter.txt")->setSelected(true);
    form->Include1->trigger();
    // A selected row is drawn with a highlight; without a selection the rows show their plain
    // colours.
    form->lview->clearSelection();

    QImage shot;
    // A new shot is taken on each try until more than 4 green pixels are found. The last one is
    // kept outside the loop, so the checks on the other two rows read the very picture in which
    // the tick was looked for.
    const bool shown = WaitFor([&] {
        shot = TestScreen::Shoot(window, "files_backup_ticked_rows");
        return PixelsOf(shot, window, form->lview, Row(form->lview, "letter.txt"), kTick) > 4;
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(PixelsOf(shot, window, form->lview, Row(form->lview, "holiday.jpg"), kTick), 0);
    EXPECT_EQ(PixelsOf(shot, window, form->lview, Row(form->lview, "taxes.ods"), kTick), 0);
    // The page outlives this test, so its job is taken away again.
    SetJob("backup/current_job", NodeRef());
}

// Checks that the archive's tree and rows are really drawn, and afterwards that the items carry
// the right captions.
TEST(Screen, TheRestorePageShowsTheArchiveUnderRestoreSource) {
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    Pages& pages = TheFilesPages();
    pages.Show(pages.restore);
    QWidget* window = &pages.tabs;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const std::string archive = Scratch() + "/Weekly.cwa";
    Core::MReference<IArchiveFileSystem> writer(Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString("cwa://")));
    writer->OpenArchive(Core::MPathString(archive.c_str()), "cwo");
    for (const char* path : {"Documents/plan.odt", "Pictures/beach.png", "todo.txt"}) {
        Core::MReference<Core::IByteStream> out = writer->OpenStream(path, "cwo");
        out->Write("data", 4);
        out->Close();
    }
    writer->CloseArchive();
    const JobNodeRef job = JobTest::Job(JobTest::NewList(), "_restore");
    job->AddNode(Core::MPathString("From"), ("cwa://" + archive).c_str());
    SetJob("restore/current_job", job);
    SourcePicker::TFiles* form = pages.restore;
    ASSERT_TRUE(WaitFor([&] { return Row(form->lview, "todo.txt") != nullptr; }));
    // Exactly one root is awaited, which also makes the unguarded topLevelItem(0) below valid.
    ASSERT_TRUE(WaitFor([&] { return form->tview->topLevelItemCount() == 1; }));
    // The archive is a child of the root, so it is drawn only when the root is open.
    form->tview->expandAll();
    // Drawn once the tree's area holds text.
    const QPoint origin = window->geometry().topLeft() - window->frameGeometry().topLeft();
    const QRect tree = QRect(form->tview->mapTo(window, QPoint(0, 0)), form->tview->size()).translated(origin);
    const QRect rows = QRect(form->lview->mapTo(window, QPoint(0, 0)), form->lview->size()).translated(origin);
    // Counts pixels with a lightness under 80 out of 255, a measure of drawn text that does not
    // depend on the font or the wording.
    const auto dark = [](const QImage& shot, QRect area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shot.valid(x, y) && shot.pixelColor(x, y).lightness() < 80) ++count;
        return count;
    };
    QImage shot;
    EXPECT_TRUE(WaitFor([&] {
        shot = TestScreen::Shoot(window, "files_restore_source");
        // The areas shrink by 2 pixels at the edges to leave out the widgets' borders, so 200 by
        // 300 becomes 196 by 296. The list loses 24 at the top, where its column header sits, so
        // that captions there do not pass for rows.
        return dark(shot, tree.adjusted(2, 2, -2, -2)) > 50 && dark(shot, rows.adjusted(2, 24, -2, -2)) > 50;
    }));
    EXPECT_EQ(form->tview->topLevelItem(0)->text(0).toStdString(), "Restore Source");
    EXPECT_EQ(form->tview->topLevelItem(0)->child(0)->text(0).toStdString(), "Weekly.cwa");
    SetJob("restore/current_job", NodeRef());
}
