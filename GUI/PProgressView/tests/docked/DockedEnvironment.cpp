// The process the docked status pages' tests run in.
#include "ProgressEnvironment.h"

namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ProgressTest::ProgressEnvironment("pprogress_docked_tests"));

}  // namespace
