// The process the uicommon tests run in: errors go to a temp folder, saves
// do not pause, and no display is there to ask request values.
#include "IsolatedRegistry.h"
#include "JobTestSupport.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "TempFolder.h"
#include "Thread/MCriticalSection.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<CoreTest::TempFolder> logFolder;

class UiCommonTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Core::SetMainThread(Core::Platform::CurrentThreadId());
        logFolder = std::make_unique<CoreTest::TempFolder>();
        // The process registry makes its data folder and settings on first
        // use: keep them, the registry store and the home folder in here.
        CoreTest::IsolateProcessRegistry(logFolder->Path());
        Core::IObjectRegistry::GetInstance()->SetString("closing", "1");
        Core::SetLogDir(logFolder->Path().c_str());
    }
    void TearDown() override {
        Core::CloseObjectRegistry();  // saves its settings while their folder is still there
        Core::SetLogDir("");
        logFolder.reset();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new UiCommonTestEnvironment);

}  // namespace

std::string JobTest::ErrorLog() { return CoreTest::ReadFile(*logFolder / "errors.log"); }
