// The process the uicommon tests run in: errors go to a temp folder, saves
// do not pause, and no display is there to ask request values.
#include "JobTestSupport.h"
#include "Platform/System.h"
#include "SharedRegistry.h"
#include "Thread/MCriticalSection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string logFolder;

class UiCommonTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Core::SetMainThread(Core::Platform::CurrentThreadId());
        std::string pattern = (std::filesystem::temp_directory_path() / "cwuic-XXXXXX").string();
        logFolder = ::mkdtemp(pattern.data());
        Core::SetLogDir(logFolder.c_str());
        UiCommon::SharedRegistry::SetString("closing", "1");
    }
    void TearDown() override {
        Core::SetLogDir("");
        std::error_code ignored;
        std::filesystem::remove_all(logFolder, ignored);
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new UiCommonTestEnvironment);

}  // namespace

std::string JobTest::ErrorLog() {
    std::ifstream log(logFolder + "/errors.log", std::ios::binary);
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}
