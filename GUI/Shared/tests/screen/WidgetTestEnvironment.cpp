/*
 * Prepares the process for widget tests and takes it down again. SetUp makes the folder, registry,
 * screen and application in that order. TearDown starts with the window and removes the folder
 * last.
 */
#include "WidgetTestEnvironment.h"

#include "DockedFrame.h"
#include "IsolatedRegistry.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "TestScreen.h"
#include "Thread/MCriticalSection.h"

#include <utility>

namespace TestScreen {

WidgetTestEnvironment::WidgetTestEnvironment(std::string programName, std::vector<std::string> arguments)
    : words_(std::move(arguments)) {
    words_.insert(words_.begin(), std::move(programName));
    // These pointers lead into the strings of words_, so the program name must be inserted before
    // they are taken.
    for (std::string& word : words_) argv_.push_back(word.data());
    argc_ = static_cast<int>(argv_.size());
    argv_.push_back(nullptr);
}

void WidgetTestEnvironment::SetUp() {
    Core::SetMainThread(Core::Platform::CurrentThreadId());
    folder_ = std::make_unique<CoreTest::TempFolder>();
    CoreTest::IsolateProcessRegistry(folder_->Path());
    Core::SetLogDir(folder_->Path().c_str());
    ASSERT_TRUE(Start());
    // QApplication keeps referring to argc_ and argv_, so both are members that outlive it.
    application_ = std::make_unique<QApplication>(argc_, argv_.data());
}

void WidgetTestEnvironment::TearDown() {
    DockedFrame::Shut();
    application_.reset();
    Stop();
    Core::CloseObjectRegistry();
    Core::SetLogDir("");
    folder_.reset();
}

}  // namespace TestScreen
