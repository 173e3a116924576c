// The process the status pages' tests run in: a widget test process whose
// named locks (the job lock among them) live in its own temp folder, so that
// job runs of other processes neither refuse its starts nor keep its runs
// alive.
#pragma once

#include "WidgetTestEnvironment.h"

#include <cstdlib>
#include <filesystem>

namespace ProgressTest {

class ProgressEnvironment : public TestScreen::WidgetTestEnvironment {
public:
    using WidgetTestEnvironment::WidgetTestEnvironment;
    void SetUp() override {
        WidgetTestEnvironment::SetUp();
        const std::filesystem::path locks = std::filesystem::path(Folder().Path()) / "locks";
        std::filesystem::create_directories(locks);
        ::setenv("CAIRNSTOW_LOCK_DIR", locks.c_str(), 1);
    }
};

}  // namespace ProgressTest
