// A program folder of a test's own whose File/ holds copies of the test
// driver, and the test driver's environment (see tests/fake/FakeDevice.cpp).
#pragma once

#include "Platform/System.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace StorageTest {

// The test driver as the build stages it.
inline std::string StagedFakeDriver() { return Core::Platform::ExecutableFolder() + "File/storage_fake.so"; }

// Sets the test driver's variables for its lifetime: the drives it reports
// ("name=description;…"), the script of its outcomes, and a folder for its
// call log and staged files.
// A folder of "" leaves the variable unset: staged data is then discarded.
class FakeDriverEnvironment {
public:
    FakeDriverEnvironment(const std::string& drives, const std::string& script, const std::string& folder)
        : drives_("CAIRNSTOW_FAKE_DISC_DRIVES", drives.c_str()),
          script_("CAIRNSTOW_FAKE_DISC_SCRIPT", script.c_str()),
          folder_("CAIRNSTOW_FAKE_DISC_DIR", folder.empty() ? nullptr : folder.c_str()) {}

private:
    CoreTest::ScopedEnvironment drives_;
    CoreTest::ScopedEnvironment script_;
    CoreTest::ScopedEnvironment folder_;
};

// A program folder ("<temp>/", with File/) whose drivers are copies of the
// test driver under the given names ("storage_alpha.so" …).
class ProgramFolder {
public:
    explicit ProgramFolder(const std::vector<std::string>& drivers) {
        std::filesystem::create_directories(folder_ / "File");
        for (const auto& name : drivers) std::filesystem::copy_file(StagedFakeDriver(), folder_ / ("File/" + name));
    }
    std::string Path() const { return folder_.Path() + "/"; }
    std::string File(const std::string& name) const { return folder_ / ("File/" + name); }

private:
    CoreTest::TempFolder folder_;
};

}  // namespace StorageTest
