// The process the save-to page's tests run in.
#include "TargetPickerTestSupport.h"
#include "WidgetTestEnvironment.h"

#include "TempFolder.h"

namespace {

// GoogleTest owns the environment and hands back a base pointer; the cast restores the type whose
// Folder() both functions below read.
const auto* const environment = static_cast<TestScreen::WidgetTestEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new TestScreen::WidgetTestEnvironment("ptargetpicker")));

}  // namespace

std::string TargetPickerTest::ErrorLog() { return CoreTest::ReadFile(environment->Folder() / "errors.log"); }
std::string TargetPickerTest::Scratch() { return environment->Folder().Path(); }
