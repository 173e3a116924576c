// The installer helper as an installer package uses it: loaded with dlopen
// from the program folder and called by its exported names, in a temporary
// folder and a registry store of the test's own.
#include "SetupAid.h"

#include "ObjectRegistry/DataFolder.h"
#include "Platform/RegistryStore.h"
#include "Platform/System.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Core::Platform::RegistryHive;
using Core::Platform::RegistryStore;
using Core::Platform::RegistryValue;

// Opens the library for each test and looks its exports up by name, so an export that is missing
// or renamed shows up here. The calls under test go through the three function pointers, not
// through linked symbols.
class SetupAid : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves every symbol at once, so an undefined one fails the load here and not
        // a later call.
        library = ::dlopen((Core::Platform::ExecutableFolder() + "libsetupaid.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        // A fatal failure: SetUp ends and gtest skips the test body, so the pointers that are
        // still null are not called.
        ASSERT_NE(library, nullptr) << ::dlerror();
        removeTempMsiFile = Function<decltype(&RemoveTempMsiFile)>("RemoveTempMsiFile");
        setUninstallPreference = Function<decltype(&SetUninstallPreference)>("SetUninstallPreference");
        returnUserExit = Function<decltype(&ReturnUserExit)>("ReturnUserExit");
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, and then there is no handle to close.
        if (library != nullptr) ::dlclose(library);
    }

    template <class F>
    F Function(const char* name) {
        auto* function = reinterpret_cast<F>(::dlsym(library, name));
        EXPECT_NE(function, nullptr) << name;
        return function;
    }

    std::vector<std::string> Names(const std::string& folder) const {
        std::vector<std::string> names;
        // The iterator promises no order, so the names are sorted for comparing whole lists. The
        // sort goes by byte: "XGLC4.tmp" comes before "glc2.tmp".
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay declared before store, whose initializer uses its path; destruction runs the other
    // way round, so store goes first.
    CoreTest::TempFolder folder;
    CoreTest::ScopedEnvironment store{"CAIRNSTOW_REGISTRY_DIR", (folder / "registry").c_str()};
    void* library = nullptr;
    decltype(&RemoveTempMsiFile) removeTempMsiFile = nullptr;
    decltype(&SetUninstallPreference) setUninstallPreference = nullptr;
    decltype(&ReturnUserExit) returnUserExit = nullptr;
};

TEST_F(SetupAid, RemovesOnlyTheInstallersLeftoverFilesWithOrWithoutAClosingSlash) {
    for (const std::string ending : {"", "/"}) {
        // The endings are 0 and 1 characters long, which gives "temp0" and "temp1": the second
        // round starts in a fresh folder.
        const std::string temp = folder / ("temp" + std::to_string(ending.size()));
        // Matches the pattern but is a folder, which unlinkat without AT_REMOVEDIR refuses, so it
        // must still be there afterwards.
        fs::create_directories(temp + "/GLCfolder.tmp");
        for (const char* name : {"GLC1.tmp", "GLC.tmp", "GLCab c.tmp", "glc2.tmp", "GLC3.txt", "XGLC4.tmp"})
            CoreTest::WriteFile(temp + "/" + name, "x");
        CoreTest::ScopedEnvironment tmpdir("TMPDIR", (temp + ending).c_str());

        EXPECT_EQ(removeTempMsiFile(), 1);

        EXPECT_EQ(Names(temp), (std::vector<std::string>{"GLC3.txt", "GLCfolder.tmp", "XGLC4.tmp", "glc2.tmp"}));
    }
}

TEST_F(SetupAid, AnswersWhenNothingMatchesOrTheFolderIsMissing) {
    const std::string temp = folder / "temp";
    fs::create_directories(temp);
    CoreTest::WriteFile(temp + "/other.tmp", "x");
    {
        CoreTest::ScopedEnvironment tmpdir("TMPDIR", temp.c_str());
        EXPECT_EQ(removeTempMsiFile(), -1);
    }
    EXPECT_EQ(Names(temp), std::vector<std::string>{"other.tmp"});
    // A folder that cannot be opened answers 0, apart from the -1 of a folder without matches.
    CoreTest::ScopedEnvironment tmpdir("TMPDIR", (folder / "missing").c_str());
    EXPECT_EQ(removeTempMsiFile(), 0);
}

TEST_F(SetupAid, RecordsTheUninstallPreferenceOnlyInTheProductsKey) {
    RegistryStore machine(RegistryHive::LocalMachine);
    // The key does not exist yet: the call still answers 0 and must not create it.
    EXPECT_EQ(setUninstallPreference(0), 0);
    EXPECT_FALSE(machine.KeyExists(Core::kDataFolderKey));

    machine.CreateKey(Core::kDataFolderKey);
    // 7 and -1 both record 0, so only an argument of 0 asks for deletion; the second 0 shows that
    // a recorded 0 is overwritten by 1.
    for (const auto& [argument, recorded] : {std::pair{0, 1u}, {7, 0u}, {0, 1u}, {-1, 0u}}) {
        EXPECT_EQ(setUninstallPreference(argument), 0);
        const auto value = machine.GetValue(Core::kDataFolderKey, "DeleteUserDataOnUninstall");
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->type, Core::Platform::RegistryType::Dword);
        EXPECT_EQ(value->AsDword(), recorded) << argument;
    }
}

TEST_F(SetupAid, ReportsAUserExit) { EXPECT_EQ(returnUserExit(), 1602); }

}  // namespace
