// The process the status page's tests run in.
#include "ProgressEnvironment.h"

namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ProgressTest::ProgressEnvironment("pprogress"));

}  // namespace
