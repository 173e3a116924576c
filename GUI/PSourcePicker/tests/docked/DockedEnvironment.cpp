// The process the docked files pages' tests run in.
#include "WidgetTestEnvironment.h"

namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new TestScreen::WidgetTestEnvironment("psourcepicker_docked_tests"));

}  // namespace
