// The process the frame's tests run in: an isolated registry, errors in a
// temp folder, and a widget application on the offscreen platform (on an X
// server of its own for the Screen cases).
#include "IsolatedRegistry.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "TempFolder.h"
#include "TestScreen.h"
#include "Thread/MCriticalSection.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

class FrameTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Core::SetMainThread(Core::Platform::CurrentThreadId());
        folder_ = std::make_unique<CoreTest::TempFolder>();
        CoreTest::IsolateProcessRegistry(folder_->Path());
        Core::SetLogDir(folder_->Path().c_str());
        ASSERT_TRUE(TestScreen::Start());
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        application_.reset();
        TestScreen::Stop();
        Core::CloseObjectRegistry();
        Core::SetLogDir("");
        folder_.reset();
    }

private:
    int argc_ = 1;
    char name_[20] = "pshellframe_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<CoreTest::TempFolder> folder_;
    std::unique_ptr<QApplication> application_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new FrameTestEnvironment);

}  // namespace
