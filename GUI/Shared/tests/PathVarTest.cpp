// The path-variable picker's list, its answers and its kept selection.
#include "PathVarForm.h"
#include "Uitools.h"

#include <gtest/gtest.h>

namespace {

// Two cases drive the dialog directly, setting the list's row and calling okClick or cancelClick
// before reading chosenVar. The last goes through UiCommon, which keeps one dialog between calls,
// so a row chosen in it outlasts the next call.
TEST(PathVar, OffersTheVariableListAndAnswersTheChosenName) {
    TPathVar dialog;
    ASSERT_EQ(dialog.list->count(), 4);
    EXPECT_EQ(dialog.list->item(0)->text(), QString("Date"));
    EXPECT_EQ(dialog.list->item(2)->text(), QString("Current User"));
    EXPECT_EQ(dialog.list->currentRow(), 0);
    dialog.list->setCurrentRow(2);
    dialog.okClick();
    // The answer is the variable and not the label shown: row 2 reads Current User and gives
    // %USER%.
    EXPECT_EQ(dialog.chosenVar, Core::MString("%USER%"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(PathVar, OkWithoutASelectionKeepsTheDialogAndCancelAnswersNothing) {
    TPathVar dialog;
    dialog.show();
    dialog.list->clearSelection();
    // Clearing the selection leaves Qt's current item in place, so that is removed as well.
    dialog.list->setCurrentItem(nullptr);
    dialog.okClick();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.chosenVar, Core::MString(""));
    dialog.cancelClick();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.chosenVar, Core::MString(""));
}

TEST(PathVar, WithoutADisplayThePickerAnswersEmptyAndKeepsItsPlaceAndSelection) {
    EXPECT_EQ(UiCommon::SelectPathVar("Insert Location Variable", 40, 50, 999), Core::MString(""));
    TPathVar* dialog = UiCommon::PathVarDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QString("Insert Location Variable"));
    dialog->list->setCurrentRow(3);
    UiCommon::SelectPathVar("Insert File Variable", 40, 50, 1);
    EXPECT_EQ(UiCommon::PathVarDialog(), dialog);  // built once
    EXPECT_EQ(dialog->list->currentRow(), 3);
}

}  // namespace
