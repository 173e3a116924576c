// The systemd back end through the service program's switches, with a
// recording stand-in for systemctl (which keeps the unit's state in a file)
// and a unit folder of the test's own.
#include "ServiceWorld.h"

#include "Platform/System.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

using ServiceTest::ServiceWorld;

namespace {

// Serves both as the file name in the unit folder and as the argument expected in the recorded
// calls.
constexpr char kUnit[] = "cairnstow-scheduler.service";

// The recorded calls, "show" ones left out (the waits make as many as they need).
std::vector<std::string> Calls(const std::string& log) {
    std::vector<std::string> calls;
    std::istringstream lines(CoreTest::ReadFile(log));
    // Each line of the log is one call with its arguments joined by spaces, so the first word is
    // the systemctl command.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("show ", 0) != 0) calls.push_back(line);
    return calls;
}

TEST(SystemdBackend, WritesTheUnitAndDrivesItThroughSystemctl) {
    ServiceWorld world;
    const std::string units = world.Path("units");
    const std::string log = world.Path("systemctl.log");
    const std::string state = world.Path("unit.state");
    const std::string systemctl = world.Path("systemctl");
    std::filesystem::create_directories(units);
    // The script logs its arguments, then lets start and stop set the state that show reports. A
    // missing state file reads as inactive. Commands without a branch, such as enable and
    // daemon-reload, are only logged and succeed.
    std::ofstream(systemctl) << "#!/bin/sh\necho \"$*\" >> " << log << "\ncase \"$1\" in\n"
                             << "  start) echo active > " << state << " ;;\n"
                             << "  stop) echo inactive > " << state << " ;;\n"
                             << "  show) echo \"ActiveState=$(cat " << state << " 2>/dev/null || echo inactive)\" ;;\n"
                             << "esac\n";
    ::chmod(systemctl.c_str(), 0755);
    // Set after the world is built, because its constructor forces the plain back end and would
    // overwrite this choice.
    CoreTest::ScopedEnvironment backend("CAIRNSTOW_SERVICE_BACKEND", "systemd");
    CoreTest::ScopedEnvironment unitFolder("CAIRNSTOW_SYSTEMD_UNIT_DIR", units.c_str());
    CoreTest::ScopedEnvironment program("CAIRNSTOW_SYSTEMCTL", systemctl.c_str());

    EXPECT_EQ(world.Run({"--status"}).second, "Current Service Status: Uninstalled\n");
    EXPECT_EQ(world.Run({"--install"}), std::make_pair(0, std::string()));
    const std::string unit = units + "/" + kUnit;
    // The unit starts the program without a switch, so that is how the service run itself is
    // launched. KillMode=process makes systemd signal only the main process on a stop, leaving
    // jobs the service has started alone.
    EXPECT_EQ(CoreTest::ReadFile(unit),
              "[Unit]\nDescription=Cairnstow Scheduler is a windows service that monitors the Job Folder of Cairnstow, "
              "maintains an up-to-date schedule for jobs to be run and executes the jobs once their schedule is due.\n"
              "After=local-fs.target\n\n[Service]\nType=simple\nExecStart=" +
                  Core::Platform::ExecutableFolder() +
                  "cwplansvc\nKillMode=process\nKillSignal=SIGTERM\nTimeoutStopSec=10\n\n"
                  "[Install]\nWantedBy=multi-user.target\n");
    // Readable by everyone and writable by the owner alone, whatever the exact umask of the run
    // leaves to the file's creation.
    EXPECT_EQ(CoreTest::ModeOf(unit), 0644u);
    // The unit file now exists but no state was ever written, so the script reports inactive,
    // which the program shows as "Closed".
    EXPECT_EQ(world.Run({"--status"}).second, "Current Service Status: Closed\n");
    EXPECT_EQ(world.Run({"--start"}), std::make_pair(0, std::string()));
    EXPECT_EQ(world.Run({"--status"}).second, "Current Service Status: Open\n");
    EXPECT_EQ(world.Run({"--stop"}), std::make_pair(0, std::string()));
    EXPECT_EQ(world.Run({"--uninstall"}), std::make_pair(0, std::string()));
    EXPECT_FALSE(std::filesystem::exists(unit));
    // Install makes the first two calls, reloading so that systemd knows the unit before it is
    // enabled. Start and stop make one each. Uninstall makes the last two, the final reload
    // letting systemd forget the removed file.
    EXPECT_EQ(Calls(log), (std::vector<std::string>{"daemon-reload", std::string("enable ") + kUnit,
                                                    std::string("start ") + kUnit, std::string("stop ") + kUnit,
                                                    std::string("disable ") + kUnit, "daemon-reload"}));
    // Calls() leaves these lines out because their number varies with the waiting, so the raw log
    // is searched for at least one.
    EXPECT_NE(CoreTest::ReadFile(log).find(std::string("show --property=ActiveState ") + kUnit), std::string::npos);
}

TEST(SystemdBackend, AFailingSystemctlFailsTheActionAndAServiceThatStaysDownTimesOut) {
    ServiceWorld world;
    const std::string units = world.Path("units");
    std::filesystem::create_directories(units);
    const std::string systemctl = world.Path("systemctl");
    // Refuses to enable; starts nothing, so the unit stays inactive.
    std::ofstream(systemctl) << "#!/bin/sh\ncase \"$1\" in\n  enable) exit 1 ;;\n"
                             << "  show) echo ActiveState=inactive ;;\nesac\n";
    ::chmod(systemctl.c_str(), 0755);
    CoreTest::ScopedEnvironment backend("CAIRNSTOW_SERVICE_BACKEND", "systemd");
    CoreTest::ScopedEnvironment unitFolder("CAIRNSTOW_SYSTEMD_UNIT_DIR", units.c_str());
    CoreTest::ScopedEnvironment program("CAIRNSTOW_SYSTEMCTL", systemctl.c_str());

    const auto [installed, installOutput] = world.Run({"--install"});
    // The exact status is left open here; the number is checked through the message instead.
    EXPECT_NE(installed, 0);
    // The 1 in brackets is the script's own exit status. The control library's line comes first,
    // then the program's error line with EPROTO as its code.
    EXPECT_NE(installOutput.find("[cwsvcctl] systemctl enable failed [1]\nInstall Service Error [" + std::to_string(EPROTO) + "]"),
              std::string::npos)
        << installOutput;
    // The script accepts start but goes on reporting inactive, so the wait for a running service
    // ends with code 5. That has to happen within the 30000 ms given here, or Run would kill the
    // program and return -2.
    EXPECT_EQ(world.Run({"--start"}, 30000), std::make_pair(5, std::string("Start Service Error [5]")));
}

}  // namespace
