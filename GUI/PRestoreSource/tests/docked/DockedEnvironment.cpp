// The process the docked restore pages' tests run in.
#include "WidgetTestEnvironment.h"

namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new TestScreen::WidgetTestEnvironment("prestoresource_docked_tests"));

}  // namespace
