// The process the docked save-to page's tests run in.
#include "WidgetTestEnvironment.h"

namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new TestScreen::WidgetTestEnvironment("ptargetpicker_docked_tests"));

}  // namespace
