// The process of the "--status" cases: the editor's application started with
// that switch alone, as the tray starts it for a running job.
#include "WidgetTestEnvironment.h"

namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(
    new TestScreen::WidgetTestEnvironment("pjoblist_status_switch_tests", {"--status"}));

}  // namespace
