// The process the frame's tests run in.
#include "WidgetTestEnvironment.h"

namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new TestScreen::WidgetTestEnvironment("pshellframe_tests"));

}  // namespace
