// The process every viewlib test runs in: this thread is the main thread of a
// QApplication on the offscreen platform, and errors go to a temp folder.
#include "Object/Exception.h"
#include "Platform/System.h"
#include "TempFolder.h"
#include "Thread/MCriticalSection.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class ViewTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Core::SetMainThread(Core::Platform::CurrentThreadId());
        logFolder_ = std::make_unique<CoreTest::TempFolder>();
        Core::SetLogDir(logFolder_->Path().c_str());
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        application_.reset();
        Core::SetLogDir("");
        logFolder_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "viewlib_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<CoreTest::TempFolder> logFolder_;
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ViewTestEnvironment);

}  // namespace
