// The process the main program's tests run in: an isolated registry, errors
// in a temp folder, and a widget application (offscreen, or on an X server
// of its own for the Screen cases) for the dialogs.
#include "WidgetTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new TestScreen::WidgetTestEnvironment("cwmain_tests"));

}  // namespace
