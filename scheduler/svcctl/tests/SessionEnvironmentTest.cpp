// The readers of outside text in the launch: a session process's environment
// block, the list of desktop shells, the user's own runtime folder, and the
// environment a job gets.
#include "SessionEnvironment.h"
#include "TempFolder.h"
#include "UserLaunch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;
using namespace std::string_literals;

// One environment block and the entries expected from it. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores and must not occur twice in the suite.
struct BlockCase {
    const char* name;
    // A std::string, because the zeros between the entries are part of the text.
    std::string block;
    Texts expected;
};

class SessionVariablesTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(SessionVariablesTest, TakesTheFirstOfEachSessionVariableInBlockOrder) {
    EXPECT_EQ(SessionEnvironment::SessionVariables(GetParam().block), GetParam().expected);
}

// The s suffix keeps the zeros: from a plain literal, the string would end at the first one and
// AllFour would shrink to "PATH=/bin". NamesMatchExactly tries another case, a longer name, a
// leading blank and an entry without "=". In EmptyEntries the lone zeros give entries without "=",
// which are skipped.
INSTANTIATE_TEST_SUITE_P(
    Blocks, SessionVariablesTest,
    ::testing::Values(
        BlockCase{"Empty", "", {}},
        BlockCase{"AllFour",
                  "PATH=/bin\0DISPLAY=:1\0WAYLAND_DISPLAY=wayland-0\0XDG_RUNTIME_DIR=/run/user/1000\0"
                  "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus\0"s,
                  {"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/1000",
                   "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus"}},
        BlockCase{"FirstOfTwoWins", "DISPLAY=:1\0DISPLAY=:2\0"s, {"DISPLAY=:1"}},
        BlockCase{"LastEntryWithoutItsZero", "HOME=/x\0DISPLAY=:3"s, {"DISPLAY=:3"}},
        BlockCase{"NamesMatchExactly", "display=:1\0DISPLAYX=:1\0 DISPLAY=:1\0DISPLAY\0"s, {}},
        BlockCase{"EmptyValueAndEqualsInside", "DISPLAY=\0XDG_RUNTIME_DIR=a=b\0"s,
                  {"DISPLAY=", "XDG_RUNTIME_DIR=a=b"}},
        BlockCase{"EmptyEntries", "\0\0\0DISPLAY=:4\0\0"s, {"DISPLAY=:4"}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(DesktopShellNames, SplitsAtCommasAndDropsBlanksAndEmptyNames) {
    EXPECT_EQ(SessionEnvironment::DesktopShellNames(SessionEnvironment::kDefaultDesktopShells),
              (Texts{"gnome-shell", "plasmashell", "xfce4-session", "cinnamon-session", "mate-session", "lxsession"}));
    // The pieces are " my shell ", "", " other\t" and "". Only the ends are trimmed, so the blank
    // inside "my shell" stays, and the two empty pieces are dropped.
    EXPECT_EQ(SessionEnvironment::DesktopShellNames(" my shell ,, other\t,"), (Texts{"my shell", "other"}));
    EXPECT_EQ(SessionEnvironment::DesktopShellNames(""), Texts{});
}

// A runtime folder "<base>/<uid>" as the system may leave it; only a private
// folder of the user himself is his.
struct RuntimeCase {
    const char* name;
    // Puts the entry under test at the given path; nothing exists there before the call, only the
    // base folder around it.
    std::function<void(const std::string& folder)> make;
    bool his;
    bool needsRoot = false;
};

class OwnRuntimeFolderTest : public ::testing::TestWithParam<RuntimeCase> {};

TEST_P(OwnRuntimeFolderTest, IsAPrivateFolderOfTheUserOnly) {
    // Must come before make runs, as the chown in that case would fail for an ordinary user.
    if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    CoreTest::TempFolder base;
    // Using the uid of the test process means that the folders made here belong to the user asked
    // about, unless a case changes the owner.
    const std::string folder = base / std::to_string(::geteuid());
    GetParam().make(folder);
    EXPECT_EQ(SessionEnvironment::OwnRuntimeFolder(::geteuid(), base.Path()), GetParam().his ? folder : "");
}

// create_directory is subject to the umask, so the chmod after it sets the exact bits the cases
// depend on.
void MakeFolder(const std::string& folder, mode_t mode) {
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), mode);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, OwnRuntimeFolderTest,
    ::testing::Values(
        RuntimeCase{"Private", [](const std::string& folder) { MakeFolder(folder, 0700); }, true},
        RuntimeCase{"Missing", [](const std::string&) {}, false},
        RuntimeCase{"OthersMayEnter", [](const std::string& folder) { MakeFolder(folder, 0711); }, false},
        RuntimeCase{"GroupMayRead", [](const std::string& folder) { MakeFolder(folder, 0740); }, false},
        RuntimeCase{"AFile", [](const std::string& folder) { CoreTest::WriteFile(folder, ""); }, false},
        RuntimeCase{"ALinkToAPrivateFolder",
                    [](const std::string& folder) {
                        // The target would be accepted under its own name, so the link alone
                        // causes the refusal.
                        MakeFolder(folder + ".real", 0700);
                        std::filesystem::create_directory_symlink(folder + ".real", folder);
                    },
                    false},
        RuntimeCase{"AnotherUsers",
                    [](const std::string& folder) {
                        MakeFolder(folder, 0700);
                        // The mode stays 0700, so only the owner differs. A failed ASSERT_EQ
                        // leaves just this lambda, not the test that called it.
                        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
                    },
                    false, true}),
    [](const ::testing::TestParamInfo<RuntimeCase>& info) { return std::string(info.param.name); });

// Whole vectors are compared, so the order counts too: the account's variables and PATH, then the
// session, then the service's variables in the order they were given.
TEST(LaunchEnvironment, HoldsTheUsersEntryThePathTheSessionAndTheServicesOwnVariablesOnly) {
    // The uid must differ from that of the test process, or CAIRNSTOW_COMMON_APPDATA would pass
    // and the first comparison would fail.
    UserLaunch::Account account{1234, "ann", "/home/ann", "/bin/bash"};
    std::string service[] = {"HOME=/root", "CAIRNSTOW_REGISTRY_DIR=/tmp/r", "SECRET=x", "CAIRNSTOW_SERVICE=1",
                             "LD_PRELOAD=/evil.so", "CAIRNSTOW_LOCK_DIR=/tmp/l", "XDG_DATA_HOME=/root/data",
                             "CAIRNSTOW_COMMON_APPDATA=/var/lib/service"};
    // Laid out like environ, with a null pointer at the end. The pointers lead into the strings of
    // service, which must therefore stay unchanged while the list is in use.
    std::vector<char*> environment;
    for (std::string& text : service) environment.push_back(text.data());
    environment.push_back(nullptr);
    // The data folder of the service's own user is no one else's.
    EXPECT_EQ(UserLaunch::LaunchEnvironment(account, {"DISPLAY=:1"}, environment.data()),
              (Texts{"HOME=/home/ann", "USER=ann", "LOGNAME=ann", "SHELL=/bin/bash",
                     "XDG_CONFIG_HOME=/home/ann/.config", "XDG_DATA_HOME=/home/ann/.local/share",
                     std::string("PATH=") + UserLaunch::kLaunchPath, "DISPLAY=:1", "CAIRNSTOW_REGISTRY_DIR=/tmp/r",
                     "CAIRNSTOW_LOCK_DIR=/tmp/l"}));
    // Only the uid makes this the service's own user; the made-up name and home play no part in
    // what passes.
    UserLaunch::Account self{::geteuid(), "self", "/home/self", "/bin/sh"};
    const Texts own = UserLaunch::LaunchEnvironment(self, {}, environment.data());
    EXPECT_EQ(std::count(own.begin(), own.end(), "CAIRNSTOW_COMMON_APPDATA=/var/lib/service"), 1);
}

}  // namespace
