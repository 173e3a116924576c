// The installer's switches run by the staged program in a program folder of
// the test's own, beside stub scheduler and tray programs that record their
// arguments and the time they were started, with the registry store, data
// folder and job lock of the test's own.
#include "ProgramRun.h"

#include "ObjectRegistry/DataFolder.h"
#include "Platform/NamedLock.h"
#include "Platform/RegistryStore.h"
#include "Platform/System.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Core::Platform::RegistryHive;
using Core::Platform::RegistryStore;
using Core::Platform::RegistryValue;
using CoreTest::ReadFile;
using CoreTest::WriteFile;
using MainTest::ProgramWorld;

// A machine-wide registry value under Core::kDataFolderKey. As the uninstall cases show, 0 keeps
// the user data, while 1 or no value at all lets it be deleted.
constexpr char kPreference[] = "DeleteUserDataOnUninstall";
// The fixed wait of 7 s, less what the stubs' own starts may vary by on a
// busy machine (without the wait they would come within milliseconds).
constexpr long long kWaitMs = 7000 - 500;

// One start of a stub: when (ms since the epoch), which program, its
// arguments, and whether "stop.action" was there.
struct StubStart {
    long long ms = 0;
    std::string line;  // "cwplansvc --stop"
    bool stopMarker = false;
};

using MainTest::Exists;

// Sets up what a run of cwmain works on under one ProgramWorld root: stub companions and
// sources.xml in the program folder, settings in the data folder, and a registry of its own. A
// case prepares files through the paths given here, runs a switch, then reads back what the stubs
// recorded and what is left on disk.
class InstallerWorld {
public:
    InstallerWorld() : world(ProgramWorld::WithEmptyProgramFolder()), registryDir(world.Root() + "/registry") {
        const std::string program = world.ProgramFolder();
        // An install may rewrite this file, so each world gets a copy. Both folder strings must
        // end in a slash, since file names are appended to them directly.
        fs::copy_file(Core::Platform::ExecutableFolder() + "sources.xml", program + "sources.xml");
        // The tray stub records its start half a second late, as a busy
        // machine may make it: the cases wait for the record's lines.
        for (const char* stub : {"cwplansvc", "cwtray"}) {
            // The tray also records the platform it was started on.
            const std::string late = std::string(stub) == "cwtray"
                                         ? "echo \"${QT_QPA_PLATFORM-none}\" > '" + TrayPlatform() + "'\nsleep 0.5\n"
                                         : "";
            // The script takes the time and looks for stop.action before the tray's sleep, so the
            // late record still tells the state at the start. A record looks like "1700000000123 1
            // cwplansvc --stop": milliseconds, marker, then name and arguments. It is appended, so
            // that stubs running at the same time add lines rather than replace the file. In the
            // tray's part, ${QT_QPA_PLATFORM-none} gives none where the variable is unset; one
            // that is set but empty gives an empty line.
            WriteFile(program + stub, "#!/bin/sh\nat=$(date +%s%3N)\nmarker=0\n[ -e '" + program +
                                          "stop.action' ] && marker=1\n" + late + "echo \"$at $marker " + stub +
                                          " $*\" >> '" + Records() + "'\n");
            ::chmod((program + stub).c_str(), 0755);
        }
        fs::create_directories(world.DataFolder());
        // The shipped settings, with a script folder outside the data folder.
        WriteFile(world.DataFolder() + "/cairnstow.ini",
                  ReadFile(program + "cairnstow.ini") + "\nscript_dir=" + ScriptFolder() + "\n");
    }

    std::string Records() const { return world.Root() + "/starts.txt"; }
    std::string TrayPlatform() const { return world.Root() + "/tray-platform.txt"; }
    std::string ScriptFolder() const { return world.Root() + "/scripts"; }
    std::string JobFolder() const { return world.DataFolder() + "/jobs"; }

    // The starts once count of them are recorded, or after 20 s those there
    // are: cwmain starts the stubs without waiting for them, so the last one
    // may write its line after cwmain has ended.
    std::vector<StubStart> StartsOnceThere(size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Counting line ends leaves out a record whose line is not finished yet.
        const auto recorded = [&] { return static_cast<size_t>(std::ranges::count(ReadFile(Records()), '\n')); };
        while (recorded() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Starts();
    }

    // Splits each record into time, marker and the rest of the line, blanks included. From
    // "1700000000123 1 cwplansvc --stop" it makes ms 1700000000123, stopMarker true and line
    // "cwplansvc --stop". The result keeps the order of writing, which need not be the order of
    // the starts, as the tray writes late.
    std::vector<StubStart> Starts() const {
        std::vector<StubStart> starts;
        std::istringstream lines(ReadFile(Records()));
        for (std::string line; std::getline(lines, line);) {
            StubStart start;
            std::istringstream fields(line);
            int marker = 0;
            fields >> start.ms >> marker;
            start.stopMarker = marker == 1;
            std::getline(fields >> std::ws, start.line);
            starts.push_back(start);
        }
        return starts;
    }

    // The store of the test's own, for reading and writing here.
    RegistryStore Machine() const {
        // The variable's scope ends on return while the returned store lives on, so the store must
        // take its folder when it is constructed.
        CoreTest::ScopedEnvironment store("CAIRNSTOW_REGISTRY_DIR", registryDir.c_str());
        return RegistryStore(RegistryHive::LocalMachine);
    }
    std::optional<RegistryValue> MachineValue(const char* name) const {
        return Machine().GetValue(Core::kDataFolderKey, name);
    }

    // Must stay ahead of registryDir: members are initialised in the order declared, and
    // registryDir is built from world.Root().
    ProgramWorld world;
    std::string registryDir;
};

// The starts' lines in sorted order: two programs started without a wait
// between them may record themselves in either order.
std::vector<std::string> SortedLines(const std::vector<StubStart>& starts) {
    std::vector<std::string> lines;
    for (const StubStart& start : starts) lines.push_back(start.line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// When the stub of line recorded its start; -1 when it did not.
long long StartedAt(const std::vector<StubStart>& starts, const std::string& line) {
    // Gives the first match. A -1 would pass for a very early time in a difference, so the callers
    // first assert that the expected lines are there.
    for (const StubStart& start : starts)
        if (start.line == line) return start.ms;
    return -1;
}

// The names in folder.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so sorting makes the result comparable. Subfolders
    // are listed by name, not entered.
    std::sort(names.begin(), names.end());
    return names;
}

// The parameter is the switch under test. GoogleTest registers these cases as Switches/InstallRun,
// apart from the plain TEST cases named InstallRun below, so the two kinds do not clash over their
// different fixtures.
class InstallRun : public ::testing::TestWithParam<const char*> {};

TEST_P(InstallRun, RecordsEveryStepStartsTheCompanionsAndCopiesTheDefaultFiles) {
    InstallerWorld setup;
    const std::string program = setup.world.ProgramFolder();
    fs::create_directories(program + "DefaultJobs/sub");
    fs::create_directories(program + "DefaultActionTemplates");
    WriteFile(program + "DefaultJobs/daily.xml", "job");
    // A file one level down shows that just the top level of DefaultJobs is copied: the job folder
    // must list daily.xml alone, with no sub.
    WriteFile(program + "DefaultJobs/sub/deep.xml", "deep");
    WriteFile(program + "DefaultActionTemplates/notify.cmd", "script");

    const MainTest::ProgramResult run = setup.world.Run("cwmain", {GetParam(), "ignored"});

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(setup.world.DataFolder() + "/install.log"),
              "Setting file associations... ok\nInstalling scheduler... ok\nStarting scheduler... ok\n"
              "Starting cwtray... ok\nInstall Completed.");
    const std::vector<StubStart> starts = setup.StartsOnceThere(3);
    ASSERT_EQ(SortedLines(starts), (std::vector<std::string>{"cwplansvc --install", "cwplansvc --start",
                                                            std::string("cwtray ") + GetParam()}));
    // With --install started at 1000000 ms, the other two must come at 1006500 ms or later, as
    // kWaitMs is 6500. Both are measured from --install and not from each other, since their order
    // is not fixed.
    const long long started = StartedAt(starts, "cwplansvc --install");
    EXPECT_GE(StartedAt(starts, "cwplansvc --start") - started, kWaitMs);
    EXPECT_GE(StartedAt(starts, std::string("cwtray ") + GetParam()) - started, kWaitMs);
    EXPECT_EQ(Names(setup.JobFolder()), std::vector<std::string>{"daily.xml"});
    EXPECT_EQ(CoreTest::ModeOf(setup.JobFolder() + "/daily.xml"), 0600u);
    EXPECT_EQ(ReadFile(setup.ScriptFolder() + "/notify.cmd"), "script");
    // The Agents node is gone because this program folder has no File/PMailFS.so; the rest keeps
    // its CRLF line ends.
    EXPECT_EQ(ReadFile(program + "sources.xml"),
              "<node type=\"root\" name=\"Backup Source\" sort=\"0\">\r\n"
              "  <node name=\"Computer\" target=\"file:///\" sort=\"1\"/>\r\n"
              "  <node name=\"Shortcuts\" target=\"link://\" sort=\"2\"/>\r\n"
              "</node>\r\n");
    const std::optional<RegistryValue> path = setup.MachineValue("path");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->AsString(), program + "cwmain");
}

INSTANTIATE_TEST_SUITE_P(Switches, InstallRun, ::testing::Values("--install", "--installcurrentuser"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest wants letters, digits and underscores in a test name, so
                             // the two leading dashes are cut: --install becomes install.
                             return std::string(info.param).substr(2);
                         });

// Run without a display, the main program takes the offscreen platform for
// itself; a tray started on it would run unseen for good.
TEST(InstallRun, WithoutADisplayTheTrayIsNotStartedOnTheOffscreenPlatform) {
    InstallerWorld setup;
    ASSERT_EQ(setup.world.Run("cwmain", {"--install"}).status, 0);
    // The tray stub writes its platform before it sleeps and records its start, so with all three
    // records there the file read next is complete.
    ASSERT_EQ(setup.StartsOnceThere(3).size(), 3u);
    EXPECT_EQ(ReadFile(setup.TrayPlatform()), "none\n");
}

TEST(InstallRun, SecondInstallEmptiesItsLogAndOverwritesTheDefaultsOnly) {
    InstallerWorld setup;
    const std::string program = setup.world.ProgramFolder();
    fs::create_directories(program + "DefaultJobs");
    WriteFile(program + "DefaultJobs/daily.xml", "job");
    ASSERT_EQ(setup.world.Run("cwmain", {"--install"}).status, 0);
    WriteFile(setup.JobFolder() + "/daily.xml", "changed by the user");
    // own.xml has no counterpart in DefaultJobs, so it must survive, while daily.xml is put back
    // to the default.
    WriteFile(setup.JobFolder() + "/own.xml", "own");
    // The old text must vanish, not be appended to: the last check wants the log to begin with the
    // first step.
    WriteFile(setup.world.DataFolder() + "/install.log", "an older install\n");

    ASSERT_EQ(setup.world.Run("cwmain", {"--install"}).status, 0);

    EXPECT_EQ(ReadFile(setup.JobFolder() + "/daily.xml"), "job");
    EXPECT_EQ(ReadFile(setup.JobFolder() + "/own.xml"), "own");
    EXPECT_EQ(ReadFile(setup.world.DataFolder() + "/install.log").rfind("Setting file associations... ok\n", 0), 0u);
}

// Where the mail file system is installed, the mail folders stay offered.
TEST(InstallRun, KeepsTheMailFoldersWhereTheMailFileSystemIsInstalled) {
    InstallerWorld setup;
    const std::string program = setup.world.ProgramFolder();
    fs::create_directories(program + "File");
    WriteFile(program + "File/PMailFS.so", "");
    const std::string shipped = ReadFile(program + "sources.xml");
    // Without an Agents node in the shipped file, the comparison at the end would hold even if the
    // install always removed that node.
    ASSERT_NE(shipped.find("<node name=\"Agents\""), std::string::npos);
    ASSERT_EQ(setup.world.Run("cwmain", {"--install"}).status, 0);
    EXPECT_EQ(ReadFile(program + "sources.xml"), shipped);
}

// The recorded preference before an uninstall, and whether the data goes.
struct UninstallCase {
    const char* name;
    std::optional<uint32_t> preference;
    bool deletes;
};

void PrintTo(const UninstallCase& c, std::ostream* out) { *out << c.name; }

class UninstallRun : public ::testing::TestWithParam<UninstallCase> {};

TEST_P(UninstallRun, StopsTheCompanionsAndDeletesTheUserDataUnlessAskedToKeepIt) {
    InstallerWorld setup;
    const std::string maker = setup.world.Root() + "/common/Morvane";
    const std::string outside = setup.world.Root() + "/outside";
    fs::create_directories(outside);
    WriteFile(outside + "/precious", "kept");
    // Deleting the data folder must remove this link and not follow it, which the file precious
    // tells afterwards.
    fs::create_directory_symlink(outside, setup.world.DataFolder() + "/link");
    WriteFile(setup.world.DataFolder() + "/read-only", "x");
    ::chmod((setup.world.DataFolder() + "/read-only").c_str(), 0400);
    RegistryStore machine = setup.Machine();
    // Names the data folder in the registry, which also makes the key exist before the run;
    // KeyExists at the end then shows whether the uninstall removed it.
    machine.SetValue(Core::kDataFolderKey, "ApplicationData", RegistryValue::FromString(setup.world.DataFolder()));
    if (GetParam().preference)
        machine.SetValue(Core::kDataFolderKey, kPreference, RegistryValue::FromDword(*GetParam().preference));

    const MainTest::ProgramResult run = setup.world.Run("cwmain", {"--uninstall"});

    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<StubStart> starts = setup.StartsOnceThere(3);
    ASSERT_EQ(SortedLines(starts),
              (std::vector<std::string>{"cwplansvc --stop", "cwplansvc --uninstall", "cwtray --traybar"}));
    // stop.action must be in place when each companion is called, and be gone once cwmain has
    // ended. The removal of cwplansvc comes last, at least 6500 ms after the other two calls.
    for (const StubStart& start : starts) EXPECT_TRUE(start.stopMarker) << start.line;
    const long long removed = StartedAt(starts, "cwplansvc --uninstall");
    EXPECT_GE(removed - StartedAt(starts, "cwplansvc --stop"), kWaitMs);
    EXPECT_GE(removed - StartedAt(starts, "cwtray --traybar"), kWaitMs);
    EXPECT_FALSE(Exists(setup.world.ProgramFolder() + "stop.action"));
    EXPECT_EQ(Exists(maker), !GetParam().deletes);
    EXPECT_EQ(setup.Machine().KeyExists(Core::kDataFolderKey), !GetParam().deletes);
    EXPECT_EQ(ReadFile(outside + "/precious"), "kept");
}

// Of the three states just a recorded 0 keeps the data; a missing preference deletes it like a 1.
INSTANTIATE_TEST_SUITE_P(Preferences, UninstallRun,
                         ::testing::Values(UninstallCase{"KeepUserData", 0u, false},
                                           UninstallCase{"NothingRecorded", std::nullopt, true},
                                           UninstallCase{"DeleteUserData", 1u, true}),
                         [](const ::testing::TestParamInfo<UninstallCase>& info) {
                             return std::string(info.param.name);
                         });

// Run at a terminal with no answer recorded, the uninstall asks there first.
struct TerminalAnswer {
    const char* name;
    // The newline is part of the answer, as the terminal passes input on by the line.
    const char* typed;
    bool deletes;
};
void PrintTo(const TerminalAnswer& c, std::ostream* out) { *out << c.name; }

class UninstallAtATerminal : public ::testing::TestWithParam<TerminalAnswer> {};

// Plays the person at the keyboard through a pseudo-terminal: the program gets one end, and the
// test reads the question and types the answer on the other. With either answer the three
// companion calls are made; the answer decides about the user data alone.
TEST_P(UninstallAtATerminal, AsksBeforeItDeletesTheUserData) {
    InstallerWorld setup;
    const std::string maker = setup.world.Root() + "/common/Morvane";
    // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal, and O_CLOEXEC
    // closes this descriptor in programs started by exec. grantpt and unlockpt must come before
    // the other end is opened.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    const int pid = setup.world.StartAtTerminal("cwmain", {"--uninstall"}, terminal);
    ::close(terminal);
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The question may arrive in pieces, so they are gathered in shown until the prompt is
    // complete. The poll ends after 100 ms at most, so a silent program cannot hold the loop past
    // its 30 s deadline.
    while (shown.find("[y/N] ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 100) != 1) continue;
        char buffer[512];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) shown.append(buffer, static_cast<size_t>(got));
    }
    EXPECT_NE(shown.find("Would you like delete all user data files?"), std::string::npos) << shown;
    EXPECT_TRUE(setup.Starts().empty()) << "nothing is done before the answer";
    EXPECT_TRUE(Exists(maker));
    ASSERT_EQ(::write(master, GetParam().typed, std::strlen(GetParam().typed)), static_cast<ssize_t>(std::strlen(GetParam().typed)));
    // Waits for the program before master is closed, since closing it hangs up the terminal under
    // a program still running.
    EXPECT_EQ(setup.world.Finish(pid).status, 0);
    ::close(master);
    EXPECT_EQ(Exists(maker), !GetParam().deletes);
    EXPECT_EQ(setup.StartsOnceThere(3).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Answers, UninstallAtATerminal,
                         ::testing::Values(TerminalAnswer{"No", "n\n", false}, TerminalAnswer{"Enter", "\n", false},
                                           TerminalAnswer{"Yes", "y\n", true}),
                         [](const ::testing::TestParamInfo<TerminalAnswer>& info) {
                             return std::string(info.param.name);
                         });

// The maker's folder holds another product of the maker: only this
// product's folder goes, and the maker's folder stays for the other one.
TEST(UninstallRun, LeavesTheMakersOtherProductsAndTheirFolder) {
    InstallerWorld setup;
    const std::string maker = setup.world.Root() + "/common/Morvane";
    fs::create_directories(maker + "/Other");
    WriteFile(maker + "/Other/keep.txt", "kept");
    fs::create_directories(setup.world.DataFolder() + "/jobs");
    WriteFile(setup.world.DataFolder() + "/jobs/daily.xml", "job");

    ASSERT_EQ(setup.world.Run("cwmain", {"--uninstall"}).status, 0);

    EXPECT_FALSE(Exists(maker + "/Cairnstow"));
    EXPECT_EQ(ReadFile(maker + "/Other/keep.txt"), "kept");
    EXPECT_EQ(Names(maker), std::vector<std::string>{"Other"});
    EXPECT_FALSE(setup.Machine().KeyExists(Core::kDataFolderKey));
}

TEST(UninstallRun, DataFolderOutsideAMakerFolderGoesAlone) {
    InstallerWorld setup;
    // No maker's folder encloses this one, so the deletion has nothing wider to take: the data
    // folder goes, and the file beside it in elsewhere stays.
    const std::string data = setup.world.Root() + "/elsewhere/data";
    fs::create_directories(data + "/jobs");
    WriteFile(data + "/jobs/daily.xml", "job");
    WriteFile(setup.world.Root() + "/elsewhere/neighbour", "kept");
    setup.Machine().SetValue(Core::kDataFolderKey, "ApplicationData", RegistryValue::FromString(data));

    ASSERT_EQ(setup.world.Run("cwmain", {"--uninstall"}).status, 0);

    EXPECT_FALSE(Exists(data));
    EXPECT_EQ(ReadFile(setup.world.Root() + "/elsewhere/neighbour"), "kept");
}

// While a job runs, neither switch changes anything.
class RunningJob : public ::testing::TestWithParam<const char*> {};

TEST_P(RunningJob, RefusesTheSwitchWithOneAndChangesNothing) {
    InstallerWorld setup;
    // Recorded as 1 so that a change would show: without a running job, --askclean with no display
    // writes 0, as AskCleanRun expects.
    setup.Machine().SetValue(Core::kDataFolderKey, kPreference, RegistryValue::FromDword(1));
    // Set before the lock is taken, so that the lock held here and the one the started program
    // meets lie in the same folder. The lock stays held through the run.
    CoreTest::ScopedEnvironment locks("CAIRNSTOW_LOCK_DIR", (setup.world.Root() + "/locks").c_str());
    Core::Platform::NamedLock job("Global\\Cairnstow Job Process");
    ASSERT_TRUE(job.TryAcquire());

    const MainTest::ProgramResult run = setup.world.Run("cwmain", {GetParam()});

    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(setup.Starts().empty());
    EXPECT_FALSE(Exists(setup.world.ProgramFolder() + "stop.action"));
    EXPECT_TRUE(Exists(setup.world.DataFolder() + "/cairnstow.ini"));
    EXPECT_EQ(setup.MachineValue(kPreference)->AsDword(), 1u);
    const bool asks = std::string(GetParam()) == "--askclean";
    // The message must be there for --askclean and must be missing for --uninstall, so its
    // presence is compared with asks instead of simply being required.
    EXPECT_EQ(run.err.find("A Cairnstow job is still running. Uninstallation will stop.") != std::string::npos, asks)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(Switches, RunningJob, ::testing::Values("--askclean", "--uninstall"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(2);
                         });

TEST(AskCleanRun, WithoutADisplayRecordsNoAndSaysSo) {
    InstallerWorld setup;
    // Starts from 1, so that the 0 found afterwards must come from the run. By the uninstall cases
    // above, 0 keeps the user data.
    setup.Machine().SetValue(Core::kDataFolderKey, kPreference, RegistryValue::FromDword(1));

    const MainTest::ProgramResult run = setup.world.Run("cwmain", {"--askclean"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(setup.MachineValue(kPreference)->AsDword(), 0u);
    EXPECT_NE(ReadFile(setup.world.DataFolder() + "/errors.log").find("No display to ask whether to delete the user data"),
              std::string::npos);
}

}  // namespace
