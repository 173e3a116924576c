// The process the restore-from page's tests run in.
#include "RestoreTestSupport.h"
#include "WidgetTestEnvironment.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

// AddGlobalTestEnvironment returns the pointer it is given as the base class, so the cast restores
// the type Folder() is called on; googletest deletes the object.
const auto* const environment = static_cast<TestScreen::WidgetTestEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new TestScreen::WidgetTestEnvironment("prestoresource")));

}  // namespace

std::string RestoreTest::ErrorLog() { return CoreTest::ReadFile(environment->Folder() / "errors.log"); }
std::string RestoreTest::Scratch() { return environment->Folder().Path(); }
