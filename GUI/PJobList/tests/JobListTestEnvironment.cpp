// The process the jobs page's tests run in.
#include "WidgetTestEnvironment.h"

namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new TestScreen::WidgetTestEnvironment("pjoblist"));

}  // namespace
