// The process the uicommon tests run in: errors go to a temp folder, saves
// do not pause, and no display is there to ask request values.
#include "IsolatedRegistry.h"
#include "JobTestSupport.h"
#include "Platform/System.h"
#include "ObjectRegistry/IObjectRegistry.h"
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
        // The process registry makes its data folder and settings on first
        // use: keep them, the registry store and the home folder in here.
        CoreTest::IsolateProcessRegistry(logFolder);
        Core::IObjectRegistry::GetInstance()->SetString("closing", "1");
        Core::SetLogDir(logFolder.c_str());
    }
    void TearDown() override {
        Core::CloseObjectRegistry();  // saves its settings while their folder is still there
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
