// The dialog in which a backup is picked, on a real X server, as a person
// sees it. These cases run only with CW_TEST_SCREEN (the "screen" label).
#include "RestoreFromForm.h"
#include "TempFolder.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

// It offers the kinds of file a backup is (no format writes "*.zip"), and
// shows a backup's name, size, kind and date whole.
TEST(Screen, TheBackupDialogOffersBackupFilesAndShowsTheirDatesWhole) {
    if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    CoreTest::TempFolder folder;
    CoreTest::WriteFile(folder.Path() + "/Daily backup of the documents.cwa", "x");
    CoreTest::WriteFile(folder.Path() + "/Daily backup of the documents.cwi", "x");
    const std::unique_ptr<QFileDialog> dialog =
        RestoreSource::BackupFileDialog(nullptr, QString::fromStdString(folder.Path() + "/"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Backup File (*.cwa *.cwi *.xml)"});
    auto* details = dialog->findChild<QTreeView*>("treeView");
    if (details == nullptr) GTEST_SKIP() << "the desktop's own dialog, whose columns are its own";
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return details->model() != nullptr && details->model()->rowCount(details->rootIndex()) == 2; }, 30000));
    QHeaderView* header = details->header();
    // What a column needs: its widest text and the style's margin on both sides.
    const int margin = details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1;
    const auto needed = [&](int column) {
        int widest = 0;
        for (int row = 0; row < details->model()->rowCount(details->rootIndex()); ++row) {
            const QString text = details->model()->index(row, column, details->rootIndex()).data().toString();
            widest = std::max(widest, details->fontMetrics().horizontalAdvance(text));
        }
        return widest + 2 * margin;
    };
    const bool whole = QTest::qWaitFor(
        [&] {
            TestScreen::Shoot(dialog.get(), "restore_backup_dialog");
            for (int column = 1; column < header->count(); ++column)
                if (!header->isSectionHidden(column) && header->sectionSize(column) < needed(column)) return false;
            return true;
        },
        30000);
    EXPECT_TRUE(whole) << "date column " << header->sectionSize(3) << " of " << needed(3);
    dialog->reject();
}
