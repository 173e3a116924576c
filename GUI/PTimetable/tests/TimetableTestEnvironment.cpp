// The process the schedule page's tests run in: its own registry, data and
// log folders, and a widget application on the
// offscreen platform (or, for the Screen cases, on an X server of its own).
#include "IsolatedRegistry.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Object/Exception.h"
#include "Platform/System.h"
#include "TempFolder.h"
#include "TestScreen.h"
#include "Thread/MCriticalSection.h"
#include "TimetableTestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<CoreTest::TempFolder> scratch;

class TimetableTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Core::SetMainThread(Core::Platform::CurrentThreadId());
        scratch = std::make_unique<CoreTest::TempFolder>();
        CoreTest::IsolateProcessRegistry(scratch->Path());
        Core::SetLogDir(scratch->Path().c_str());
        ASSERT_TRUE(TestScreen::Start());
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        application_.reset();
        TestScreen::Stop();
        Core::CloseObjectRegistry();
        Core::SetLogDir("");
        scratch.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "ptimetable";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TimetableTestEnvironment);

}  // namespace

std::string TimetableTest::ErrorLog() { return CoreTest::ReadFile(*scratch / "errors.log"); }
std::string TimetableTest::Scratch() { return scratch->Path(); }
