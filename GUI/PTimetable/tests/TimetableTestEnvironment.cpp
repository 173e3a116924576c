// The process the schedule page's tests run in.
#include "TimetableTestSupport.h"
#include "WidgetTestEnvironment.h"

#include "TempFolder.h"

namespace {

// Registers the tests' environment during static initialization, before the tests run; GoogleTest
// owns and deletes it, and both functions below read its folder through this pointer.
const auto* const environment = static_cast<TestScreen::WidgetTestEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new TestScreen::WidgetTestEnvironment("ptimetable")));

}  // namespace

std::string TimetableTest::ErrorLog() { return CoreTest::ReadFile(environment->Folder() / "errors.log"); }
std::string TimetableTest::Scratch() { return environment->Folder().Path(); }
