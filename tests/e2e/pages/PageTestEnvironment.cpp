// The process the page runs are tested in.
#include "WidgetTestEnvironment.h"

namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TestScreen::WidgetTestEnvironment("cwpages"));

}  // namespace
