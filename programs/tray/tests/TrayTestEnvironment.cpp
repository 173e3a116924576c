// The process of the tray's tests: an isolated registry, errors in a temp
// folder and a widget application (offscreen, or on an X server of its own
// for the screen cases).
#include "WidgetTestEnvironment.h"

namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new TestScreen::WidgetTestEnvironment("cwtray_tests"));

}  // namespace
