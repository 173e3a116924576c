// The question before an uninstall, answered by its buttons and its close
// box, offscreen.
#include "CleanDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using MainProgram::TClean;

// One way of ending the open dialog, and the result it must leave behind.
struct AnswerCase {
    const char* name;
    std::function<void(TClean&)> answer;
    int result;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the struct's bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class CleanDialog : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CleanDialog, AnswersYesOnlyThroughItsYesButton) {
    TClean dialog;
    // open() returns at once; exec() would wait here for the answer that only the next line gives.
    dialog.open();
    GetParam().answer(dialog);
    EXPECT_EQ(dialog.result(), GetParam().result);
    EXPECT_FALSE(dialog.isVisible());
}

// The close box must give the same result as No, so that leaving the question unanswered keeps the
// data. The case names end up in the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(Answers, CleanDialog,
                         ::testing::Values(AnswerCase{"Yes", [](TClean& d) { d.yes->click(); }, TClean::kYes},
                                           AnswerCase{"No", [](TClean& d) { d.no->click(); }, TClean::kNo},
                                           AnswerCase{"CloseBox", [](TClean& d) { d.close(); }, TClean::kNo}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(CleanDialogLook, AsksWithItsCaptionsInItsSize) {
    TClean dialog;
    EXPECT_EQ(dialog.windowTitle(), "Delete User Data");
    EXPECT_EQ(dialog.size(), QSize(403, 120));
    EXPECT_EQ(dialog.yes->text(), "Yes");
    EXPECT_EQ(dialog.no->text(), "No");
    // Only the beginning is compared; the text after it may change.
    EXPECT_TRUE(dialog.HTMLCredit1->text().startsWith("<B>Would you like delete all user data files?<br></B>"));
}

}  // namespace
