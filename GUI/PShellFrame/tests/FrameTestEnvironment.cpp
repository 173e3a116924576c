// The process the frame's tests run in.
#include "MainWindowSupport.h"
#include "TempFolder.h"
#include "WidgetTestEnvironment.h"

namespace {

auto* const environment = new TestScreen::WidgetTestEnvironment("pshellframe_tests");
const auto* const registered = ::testing::AddGlobalTestEnvironment(environment);

}  // namespace

std::string FrameTest::ErrorLog() { return CoreTest::ReadFile(environment->Folder() / "errors.log"); }
