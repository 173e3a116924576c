// The files pages docked in the main window on a real X server, as a person
// sees them. These cases run only with CW_TEST_SCREEN (the "screen" label).
#include "DockedFrame.h"
#include "DockedSourcePicker.h"
#include "IO/IArchiveFileSystem.h"
#include "IO/IFileSystemHandler.h"
#include "JobTestSupport.h"
#include "TempFolder.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include "ObjectRegistry/IObjectRegistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using TestScreen::DockedFrame;
using namespace DockedSourcePicker;

namespace {

// How many pixels of shot inside the row's state picture have colour.
int PixelsOf(const QImage& shot, const QWidget* window, QTreeWidget* list, QTreeWidgetItem* row, QColor colour) {
    // PixelsOf works in shot coordinates: visualItemRect is relative to the list's viewport, so it
    // is moved by the viewport's corner as ShotArea places it in the shot.
    const QRect viewport = TestScreen::ShotArea(window, list->viewport());
    QRect cell = list->visualItemRect(row).translated(viewport.topLeft());
    cell.setWidth(22);  // the state picture sits at the cell's left end
    int found = 0;
    // QRect's bottom() and right() are the last pixels inside, hence the <=: a width of 22 gives
    // 22 columns. Pixels beyond the picture are skipped, and the colour must match exactly, so
    // blended edge pixels do not count.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (shot.valid(x, y) && shot.pixelColor(x, y) == colour) ++found;
    return found;
}

// How many pixels of shot inside area are dark, as text is.
int DarkPixels(const QImage& shot, QRect area) {
    // Lightness runs from 0 to 255 as the mean of the strongest and the weakest channel, so black
    // counts with 0, while mid grey (128) and pure blue (127) do not.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.valid(x, y) && shot.pixelColor(x, y).lightness() < 80) ++count;
    return count;
}

// PixelsOf compares for equality, so this has to be the very green the ticked picture is painted
// with.
const QColor kTick(0, 128, 0);

}  // namespace

// Ticks one of three files through the list's own actions, lists the folder again and then looks
// for the tick's green in a shot: present in the ticked row, absent from the other two.
TEST(Screen, TheBackupPageShowsTickedAndUntickedRows) {
    // Asked before Frame() is called, so without a display the case ends before it asks for the
    // main window.
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    QWidget* form = Frame().Page("Backup", "Files");
    ASSERT_NE(form, nullptr);
    CoreTest::TempFolder folder(std::filesystem::path(Core::GetAppPath()).parent_path().string());
    for (const char* name : {"holiday.jpg", "letter.txt", "taxes.ods"}) std::ofstream(folder / name) << name;
    SetJob("backup/current_job", JobTest::Job(JobTest::NewList(), "Daily"));
    ASSERT_TRUE(Frame().Show("Backup", "Files"));
    // The title names the job once the page has taken it; the path is typed only after that.
    ASSERT_TRUE(WaitFor([&] { return form->windowTitle() == "Select Files,Backup Job: Daily"; }));
    QWidget* window = Frame().Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QLineEdit* address = form->findChild<QComboBox*>("aview")->lineEdit();
    address->setText(QString::fromStdString(folder.Path()));
    // Setting the text alone does not enter the path; the Return key does.
    QTest::keyClick(address, Qt::Key_Return);
    auto* list = form->findChild<QTreeWidget*>("lview");
    ASSERT_TRUE(WaitFor([&] { return Row(list, "letter.txt") != nullptr; }));
    // With the selection cleared first, Include1 has letter.txt alone to work on.
    list->clearSelection();
    Row(list, "letter.txt")->setSelected(true);
    list->findChild<QAction*>("Include1")->trigger();
    // No row is left highlighted when the shot is taken.
    list->clearSelection();
    // Listed again, the names keep their room.
    list->findChild<QAction*>("Refresh1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return Row(list, "letter.txt") != nullptr; }));
    // The state picture shares the column with the name, so the bare text width is not enough:
    // more than 40 pixels must be left over.
    EXPECT_GT(list->columnWidth(0), list->fontMetrics().horizontalAdvance("letter.txt") + 40);

    // Declared outside the wait so that the last shot survives it: the two zero counts below look
    // at the same picture in which the tick was found.
    QImage shot;
    const bool shown = WaitFor([&] {
        shot = TestScreen::Shoot(window, "files_backup_ticked_rows");
        return PixelsOf(shot, window, list, Row(list, "letter.txt"), kTick) > 4;
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(PixelsOf(shot, window, list, Row(list, "holiday.jpg"), kTick), 0);
    EXPECT_EQ(PixelsOf(shot, window, list, Row(list, "taxes.ods"), kTick), 0);
    SetJob("backup/current_job", NodeRef());
}

// Writes a small archive, names it as the restore job's source and expects the page to list its
// content, with the archive itself as a child of the tree's top row.
TEST(Screen, TheRestorePageShowsTheArchiveUnderRestoreSource) {
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    QWidget* form = Frame().Page("Restore", "Files");
    ASSERT_NE(form, nullptr);
    CoreTest::TempFolder scratch;
    const std::string archive = scratch.Path() + "/Weekly.cwa";
    Core::MReference<IArchiveFileSystem> writer(Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString("cwa://")));
    writer->OpenArchive(Core::MPathString(archive.c_str()), "cwo");
    for (const char* path : {"Documents/plan.odt", "Pictures/beach.png", "todo.txt"}) {
        Core::MReference<Core::IByteStream> out = writer->OpenStream(path, "cwo");
        out->Write("data", 4);
        out->Close();
    }
    // The archive is closed before the job names it, so the page opens a finished file.
    writer->CloseArchive();
    const JobNodeRef job = JobTest::Job(JobTest::NewList(), "_restore");
    job->AddNode(Core::MPathString("From"), ("cwa://" + archive).c_str());
    SetJob("restore/current_job", job);
    ASSERT_TRUE(Frame().Show("Restore", "Files"));
    QWidget* window = Frame().Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* list = form->findChild<QTreeWidget*>("lview");
    auto* tree = form->findChild<QTreeWidget*>("tview");
    ASSERT_TRUE(WaitFor([&] { return Row(list, "todo.txt") != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return tree->topLevelItemCount() == 1; }));
    // Opens the top row, so that the archive's row below it is drawn too.
    tree->expandAll();
    // Drawn once the tree's area and the list's rows hold text.
    const QRect treeArea = TestScreen::ShotArea(window, tree).adjusted(2, 2, -2, -2);
    // The outermost 2 pixels are left out at the sides and the bottom, and 24 at the top, where
    // the header stands, so its captions do not pass for rows.
    const QRect rows = TestScreen::ShotArea(window, list).adjusted(2, 24, -2, -2);
    QImage shot;
    EXPECT_TRUE(WaitFor([&] {
        shot = TestScreen::Shoot(window, "files_restore_source");
        return DarkPixels(shot, treeArea) > 50 && DarkPixels(shot, rows) > 50;
    }));
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "Restore Source");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString(), "Weekly.cwa");
    // The registry entry outlives the case, so the job is taken out again for the cases that
    // follow.
    SetJob("restore/current_job", NodeRef());
}
