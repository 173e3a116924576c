// The process a widget component's tests run in: an isolated registry, errors
// in a temp folder, and a widget application on the offscreen platform (on an
// X server of its own for the Screen cases), started with the given arguments
// after the program name, as the editor is started from a command line. Its
// end shuts the docked main window (DockedFrame) while the application still
// runs.
#pragma once

#include "TempFolder.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TestScreen {

class WidgetTestEnvironment : public ::testing::Environment {
public:
    explicit WidgetTestEnvironment(std::string programName, std::vector<std::string> arguments = {});
    void SetUp() override;
    void TearDown() override;
    // The temp folder that holds the registry and the error log.
    const CoreTest::TempFolder& Folder() const { return *folder_; }

private:
    std::vector<std::string> words_;  // the program name, then the arguments
    int argc_ = 0;
    std::vector<char*> argv_;
    std::unique_ptr<CoreTest::TempFolder> folder_;
    std::unique_ptr<QApplication> application_;
};

}  // namespace TestScreen
