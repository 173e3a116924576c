// The staged cwtray itself, started offscreen from a program folder of the
// test's own: one copy per user, its start-up entry, and "stop.action";
// and where the start-up entries go.
#include "StartupLoader.h"
#include "TrayTestSupport.h"

#include "Platform/NamedLock.h"
#include "Platform/ProcessLauncher.h"
#include "ScopedEnvironment.h"

#include <signal.h>

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace TrayTest;
using testing::HasSubstr;
namespace stdfs = std::filesystem;

// The staged program and the libraries beside it, linked into folder.
void StageProgram(const std::string& folder) {
    // The staged files are taken from the test executable's own folder, so cwtray and its shared
    // libraries have to lie beside this test.
    const stdfs::path build = Core::Platform::ExecutableFolder();
    for (const auto& entry : stdfs::directory_iterator(build)) {
        const std::string name = entry.path().filename().string();
        // Names must end in ".so" exactly: "libx.so" is taken, "libx.so.1" is passed over.
        if (name != "cwtray" && !(name.starts_with("lib") && name.ends_with(".so"))) continue;
        std::error_code failed;
        // A hard link has no target path that could lead back to the build folder. It can't cross
        // file systems, so the error code is taken here instead of an exception and the file is
        // copied; a failing copy does throw and ends the test.
        stdfs::create_hard_link(entry.path(), stdfs::path(folder) / name, failed);
        if (failed) stdfs::copy_file(entry.path(), stdfs::path(folder) / name);
    }
}

// One tray goes through its whole life here, and the steps build on each other: it has to be still
// running when the second copy is tried, and the marker that ends it stays in place for the late
// start.
TEST(TrayProgram, RunsOnceInstallsItsStartupEntryAndEndsOnStopAction) {
    TrayWorld world;
    StageProgram(world.ProgramFolder());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string program = world.ProgramFolder() + "cwtray";
    Core::Platform::ChildProcess tray = Core::Platform::ChildProcess::Start({program, "--installcurrentuser"});
    ASSERT_TRUE(tray.Started());
    const std::string entry = world.root / "config/autostart/cwtray.desktop";
    // The tray writes its entry some time after the process has started, so the test waits for the
    // file before reading it.
    ASSERT_TRUE(WaitFor([&] { return stdfs::exists(entry); })) << "no start-up entry";
    const std::string text = CoreTest::ReadFile(entry);
    // The line breaks on both sides make this match a whole line, so a longer path or further
    // arguments after the program would not pass.
    EXPECT_THAT(text, HasSubstr("\nExec=\"" + program + "\"\n"));
    EXPECT_THAT(text, HasSubstr("\nPath=" + world.ProgramFolder() + "\n"));
    EXPECT_THAT(text, HasSubstr("\nIcon=cairnstow\n"));  // the installed theme's icon

    // This returns once the second copy has ended, so the next check sees the first tray after the
    // two have met: the newcomer leaves with 0 and the running one stays.
    EXPECT_EQ(Core::Platform::RunAndWait({program}), 0);  // a second copy
    EXPECT_FALSE(tray.IsFinished());

    // The marker is empty; that it exists is enough to end the tray, which takes its start-up
    // entry along.
    CoreTest::WriteFile(world.ProgramFolder() + "stop.action", "");
    ASSERT_TRUE(tray.WaitFor(10000));
    EXPECT_EQ(tray.ExitCode(), 0);
    EXPECT_FALSE(stdfs::exists(entry));
    EXPECT_TRUE(stdfs::exists(world.ProgramFolder() + "stop.action")) << "only the uninstall removes it";
    // Until then a tray started ends at once.
    Core::Platform::ChildProcess late = Core::Platform::ChildProcess::Start({program});
    ASSERT_TRUE(late.WaitFor(10000)) << "a tray started beside the marker runs on";
    EXPECT_EQ(late.ExitCode(), 0);
}

TEST(TrayProgram, WithoutADisplayItWritesOrRemovesItsEntryAndEnds) {
    TrayWorld world;
    StageProgram(world.ProgramFolder());
    // The offscreen platform needs no display, so its variable has to go together with the two
    // display names, or the tray could still come up and stay.
    const CoreTest::ScopedEnvironment noPlatform("QT_QPA_PLATFORM", nullptr);
    const CoreTest::ScopedEnvironment noDisplay("DISPLAY", nullptr);
    const CoreTest::ScopedEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
    const std::string program = world.ProgramFolder() + "cwtray";
    const std::string entry = world.root / "config/autostart/cwtray.desktop";
    Core::Platform::ChildProcess install = Core::Platform::ChildProcess::Start({program, "--installcurrentuser"});
    ASSERT_TRUE(install.WaitFor(10000)) << "a tray without a display runs on";
    EXPECT_EQ(install.ExitCode(), 0);
    EXPECT_THAT(CoreTest::ReadFile(entry), HasSubstr("\nExec=\"" + program + "\"\n"));
    // The process has ended by now, so a lock still held would belong to some other tray.
    EXPECT_FALSE(Core::Platform::NamedLock::IsHeld("Cairnstow Tray Process"));

    // The uninstall's tray, beside its marker.
    CoreTest::WriteFile(world.ProgramFolder() + "stop.action", "");
    // No install switch is given here, so the entry written above has to be gone after this run,
    // again without a display.
    EXPECT_EQ(Core::Platform::RunAndWait({program, "--traybar"}), 0);
    EXPECT_FALSE(stdfs::exists(entry));
}

TEST(TrayProgram, SigtermOrSighupEndsItAsExitDoes) {
    TrayWorld world;
    StageProgram(world.ProgramFolder());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const int signal : {SIGTERM, SIGHUP}) {
        Core::Platform::ChildProcess tray = Core::Platform::ChildProcess::Start({world.ProgramFolder() + "cwtray"});
        ASSERT_TRUE(tray.Started());
        // The held lock shows that the tray has come up. A signal sent before the program handles
        // it would kill the process by default, and the exit code below would not be 0.
        ASSERT_TRUE(WaitFor([] { return Core::Platform::NamedLock::IsHeld("Cairnstow Tray Process"); }));
        ::kill(tray.Pid(), signal);
        ASSERT_TRUE(tray.WaitFor(10000)) << strsignal(signal);
        EXPECT_EQ(tray.ExitCode(), 0) << strsignal(signal);
        // Both rounds use the same lock name. Were it still held from the first round, the second
        // would take the old tray for the new one and send its signal too early.
        ASSERT_TRUE(WaitFor([] { return !Core::Platform::NamedLock::IsHeld("Cairnstow Tray Process"); }));
    }
}

struct InstallCase {
    const char* name;
    const char* argument;
    // False makes the folder for all users impossible to create, so "--install" has to fall back
    // to the user's own config folder.
    bool allUsersWritable;
    const char* folder;  // below the test's root
};

class TrayInstall : public testing::TestWithParam<InstallCase> {};

TEST_P(TrayInstall, WritesTheEntryWhereTheSwitchAndTheRightsSay) {
    TrayWorld world;
    if (!GetParam().allUsersWritable) {
        // A file where the folder's parent would be: no one can make it.
        CoreTest::WriteFile(world.root / "blocked", "");
        ::setenv("XDG_CONFIG_DIRS", (world.root / "blocked/xdg").c_str(), 1);
    }
    // The popup runs in this process with the switch as its argument; the first poll is what the
    // test relies on to write the entry.
    TStatusPopup popup(world.Folders(), {GetParam().argument});
    popup.PollJobs();
    const std::string entry = world.root / GetParam().folder;
    ASSERT_TRUE(stdfs::exists(entry));
    EXPECT_THAT(CoreTest::ReadFile(entry), HasSubstr("\nPath=" + world.ProgramFolder() + "\n"));
    // With the entry deleted, a second poll that installed again would bring it back and be
    // noticed.
    stdfs::remove(entry);
    popup.PollJobs();  // once per run
    EXPECT_FALSE(stdfs::exists(entry));
}

INSTANTIATE_TEST_SUITE_P(
    Switches, TrayInstall,
    testing::Values(InstallCase{"InstallForAllUsers", "--install", true, "xdg/autostart/cwtray.desktop"},
                    InstallCase{"InstallWithoutRights", "--install", false, "config/autostart/cwtray.desktop"},
                    InstallCase{"CurrentUser", "--installcurrentuser", true, "config/autostart/cwtray.desktop"}),
    [](const testing::TestParamInfo<InstallCase>& info) { return info.param.name; });

TEST(StartupLoader, RemoveTakesTheFirstListedEntryOfExactlyThatName) {
    TrayWorld world;
    Tray::StartupLoader loader;
    const std::string user = Tray::StartupLoader::CurrentUser();
    // The folder is given without its last slash and is expected back as "/opt/cw/" after Load,
    // while the second entry already has it.
    ASSERT_TRUE(loader.Create("cwtray.desktop", "cwtray", "/opt/cw", Tray::kAllUsers, "--traybar"));
    ASSERT_TRUE(loader.Create("cwtray.desktop", "cwtray", "/opt/cw/", user, ""));
    loader.Load();
    // Both entries share one file name but lie in different folders, so the list keeps two, with
    // the one for all users first.
    ASSERT_EQ(loader.List().size(), 2u);
    EXPECT_EQ(loader.List()[0].user, Tray::kAllUsers);
    EXPECT_EQ(loader.List()[0].targetFolder, "/opt/cw/");
    EXPECT_EQ(loader.List()[0].targetFile, "cwtray");
    EXPECT_EQ(loader.List()[0].arguments, "--traybar");
    // The name is compared with its case. This call must remove nothing, as the next one still has
    // to find the first entry.
    EXPECT_FALSE(loader.Remove("CWTRAY.desktop"));
    EXPECT_TRUE(loader.Remove("cwtray.desktop"));
    EXPECT_FALSE(stdfs::exists(world.root / "xdg/autostart/cwtray.desktop"));
    EXPECT_TRUE(stdfs::exists(world.root / "config/autostart/cwtray.desktop"));
}

}  // namespace
