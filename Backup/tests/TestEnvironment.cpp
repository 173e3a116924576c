// The process the engine runtime's tests run in: the registry, its data
// folder and the home folder live in a scratch folder; the logs and the
// script folder too. Set before the first test so that the log paths, fixed
// at their first use, point there.
#include "BackupTestSupport.h"
#include "IsolatedRegistry.h"
#include "TempFolder.h"

#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "String/StringList.h"
#include "Thread/MCriticalSection.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Built on the first call, so no other static has to exist before it. The pointer stays null until
// SetUp fills it and is null again after TearDown, so Root(), LogFolder() and ScriptFolder() may
// only be called between the two.
std::unique_ptr<CoreTest::TempFolder>& RootFolder() {
    static std::unique_ptr<CoreTest::TempFolder> root;
    return root;
}

class BackupTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Core::SetMainThread(Core::Platform::CurrentThreadId());
        RootFolder() = std::make_unique<CoreTest::TempFolder>();
        // Has to come before GetObjectRegistry() below, or the settings would be written to a
        // registry outside the scratch folder. It needs the root folder's path, so the folder is
        // made first.
        CoreTest::IsolateProcessRegistry(RootFolder()->Path());
        std::filesystem::create_directories(BackupTest::LogFolder());
        std::filesystem::create_directories(BackupTest::ScriptFolder());
        auto registry = Core::GetObjectRegistry();
        registry->SetString("closing", "1");
        registry->SetString("config/log_dir", Core::MString(BackupTest::LogFolder().c_str()));
        registry->SetString("config/script_dir", Core::MString(BackupTest::ScriptFolder().c_str()));
        Core::SetLogDir(BackupTest::LogFolder().c_str());
    }
    void TearDown() override {
        // Closed while its data folder still exists, because the reset below gives up the scratch
        // folder it lives in.
        Core::CloseObjectRegistry();
        Core::SetLogDir("");
        RootFolder().reset();
    }
};

// Registered during static initialization, before the tests are run. GoogleTest takes ownership of
// the object and deletes it, so nothing here may.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new BackupTestEnvironment);

}  // namespace

namespace BackupTest {

const std::string& Root() { return RootFolder()->Path(); }
std::string LogFolder() { return Root() + "/logs"; }
std::string ScriptFolder() { return Root() + "/scripts"; }

std::vector<std::string> LogLines(const std::string& name) {
    // Reads the file anew on each call, so a test can poll for a line that is still to be written.
    return Core::StringList::FromText(CoreTest::ReadFile(LogFolder() + "/" + name)).Lines();
}

bool LogHasLineEndingWith(const std::string& name, const std::string& tail) {
    // The size test comes first because the subtraction is unsigned and would wrap for a line
    // shorter than tail.
    for (const std::string& line : LogLines(name))
        if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) return true;
    return false;
}

bool LogHasLineHolding(const std::string& name, const std::string& part) {
    for (const std::string& line : LogLines(name))
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::string WriteScript(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the mode changes and before a test runs the script.
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), 0755);
    return path;
}

}  // namespace BackupTest
