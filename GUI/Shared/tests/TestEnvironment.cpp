// The process the uicommon tests run in: errors go to a temp folder, saves
// do not pause, and a widget application runs on the offscreen platform, so
// no display is there to ask request values or questions.
#include "IsolatedRegistry.h"
#include "JobTestSupport.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "TempFolder.h"
#include "TestScreen.h"
#include "Thread/MCriticalSection.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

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
        ASSERT_TRUE(TestScreen::Start());
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        application_.reset();
        TestScreen::Stop();
        Core::CloseObjectRegistry();  // saves its settings while their folder is still there
        Core::SetLogDir("");
        logFolder.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "uicommon_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new UiCommonTestEnvironment);

}  // namespace

std::string JobTest::ErrorLog() { return CoreTest::ReadFile(*logFolder / "errors.log"); }
