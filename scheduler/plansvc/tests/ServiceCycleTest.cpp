// The service program's switches on the plain back end, its silence when no
// back end started it, and the console session's start and end.
#include "ServiceWorld.h"

#include "Platform/RegistryStore.h"
#include "Platform/System.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

using ServiceTest::ServiceWorld;

namespace {

// The pid of the running service's pid file, when that process runs.
pid_t RunningServicePid(const ServiceWorld& world) {
    // Gives 0 for a missing or unreadable file and for a stale pid, so callers need only compare
    // with 0.
    std::ifstream file(world.ServiceFolder() + "/cwplansvc.pid");
    pid_t pid = 0;
    // Signal 0 delivers nothing and only asks whether the process can be signalled. Zero and
    // negative numbers are turned away first, because kill would take them as process groups.
    if (!(file >> pid) || pid <= 0 || ::kill(pid, 0) != 0) return 0;
    return pid;
}

// The steps share one world and build on each other, so their order matters. The first has no
// arguments and only checks the status of a fresh world.
TEST(ServiceCycle, InstallStartStopUninstallEachSucceedAndStatusFollows) {
    ServiceWorld world;
    struct Step {
        std::vector<std::string> arguments;
        const char* status;
    };
    for (const Step& step : {Step{{}, "Uninstalled"}, Step{{"--install"}, "Closed"}, Step{{"--start"}, "Open"},
                             Step{{"--stop"}, "Closed"}, Step{{"--uninstall"}, "Uninstalled"}}) {
        const std::string name = step.arguments.empty() ? "none" : step.arguments.front();
        if (!step.arguments.empty()) {
            const auto [status, output] = world.Run(step.arguments);
            EXPECT_EQ(status, 0) << name << ": " << output;
            EXPECT_EQ(output.find("Error"), std::string::npos) << name << ": " << output;
        }
        // The whole output is compared, so one extra line from the program fails the step.
        EXPECT_EQ(world.Run({"--status"}), std::make_pair(0, "Current Service Status: " + std::string(step.status) + "\n"))
            << "after " << name;
        // The pid file is checked beside the status word: a live process must exist after --start
        // and after no other step.
        const bool running = std::string(step.status) == "Open";
        EXPECT_EQ(RunningServicePid(world) != 0, running) << "after " << name;
    }
    // Uninstalling leaves the output file in place, so it can still be read here. A service that
    // was killed would not have written this closing line.
    EXPECT_NE(world.ServiceOutput().find("<>----------<> SESSION END   <>----------<>\n"), std::string::npos)
        << "the service ended through its own shutdown:\n" << world.ServiceOutput();
}

TEST(ServiceCycle, ASecondStartLeavesOneServiceAndSwitchesIgnoreCase) {
    ServiceWorld world;
    ASSERT_EQ(world.Run({"--INSTALL"}).first, 0);
    ASSERT_EQ(world.Run({"--start"}).first, 0);
    const pid_t first = RunningServicePid(world);
    ASSERT_NE(first, 0);
    // The switch is taken from the first argument, and the extra word after it changes nothing.
    EXPECT_EQ(world.Run({"--Start", "ignored"}).first, 0);
    EXPECT_EQ(RunningServicePid(world), first);
    // The same pid alone would not reveal a second service that started and ended again; its
    // session line in the shared output would.
    EXPECT_EQ(ServiceTest::CountText(world.ServiceFolder() + "/cwplansvc.out", "SESSION START"), 1)
        << world.ServiceOutput();
    EXPECT_EQ(world.Run({"--STATUS"}).second, "Current Service Status: Open\n");
    EXPECT_EQ(world.Run({"--stop"}).first, 0);
    EXPECT_EQ(world.Run({"--stop"}), std::make_pair(0, std::string())) << "a stopped service stops at once";
    EXPECT_EQ(world.Run({"--uninstall"}).first, 0);
}

// With 6000 old lines the first one kept is 1001, so 6000 - 1000 = 5000 old lines survive the
// start, and the new session's lines follow them.
TEST(ServiceCycle, AStartKeepsTheLastLinesOfTheServiceOutputOnly) {
    ServiceWorld world;
    const std::string output = world.ServiceFolder() + "/cwplansvc.out";
    // The folder and the old output have to exist before the first start, as that is when the
    // trimming takes place.
    std::filesystem::create_directories(world.ServiceFolder());
    ::chmod(world.ServiceFolder().c_str(), 0700);
    {
        // The block ends the stream, so all lines are written out before the service opens the
        // file.
        std::ofstream earlier(output, std::ios::binary);
        for (int line = 1; line <= 6000; ++line) earlier << "earlier line " << line << "\n";
    }
    ::chmod(output.c_str(), 0600);
    ASSERT_EQ(world.Run({"--install"}).first, 0);
    ASSERT_EQ(world.Run({"--start"}).first, 0);
    // The stop waits for the new session's first line, so that the text read below comes from a
    // service that really ran.
    ASSERT_TRUE(ServiceTest::WaitForText(output, "SESSION START")) << world.ServiceOutput();
    EXPECT_EQ(world.Run({"--stop"}).first, 0);
    EXPECT_EQ(world.Run({"--uninstall"}).first, 0);
    const std::string text = world.ServiceOutput();
    EXPECT_EQ(text.find("earlier line 1000\n"), std::string::npos);
    EXPECT_EQ(text.rfind("earlier line 1001\n", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("earlier line 6000\n"), std::string::npos);
}

TEST(ServiceCycle, StartBeforeInstallFailsWithItsCode) {
    ServiceWorld world;
    // The code appears both as the exit status and in the brackets, and the message has no line
    // break at its end.
    EXPECT_EQ(world.Run({"--start"}), std::make_pair(6, std::string("Start Service Error [6]")));
    EXPECT_EQ(world.Run({"--uninstall"}), std::make_pair(0, std::string())) << "nothing to remove is no failure";
}

TEST(ServiceCycle, WithoutABackEndOrWithAnUnknownSwitchItEndsAtOnceWithoutOutput) {
    ServiceWorld world;
    // A run that stayed alive would be killed after 5000 ms and give -2 instead of 0. The last
    // entry lacks its dashes and so counts as unknown too.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--attached"}, {"--DETACHED"}, {"--bogus"}, {"install"}})
        EXPECT_EQ(world.Run(arguments, 5000), std::make_pair(0, std::string()))
            << (arguments.empty() ? "none" : arguments.front());
}

TEST(ServiceCycle, TheConsoleSessionPrintsItsSummaryAndEndsOnInterruptTerminateOrHangUp) {
    ServiceWorld world;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Each round gets a new output file, so the text of one session cannot satisfy the checks
        // of the next. If an assertion leaves the loop early, the destructor of run ends the
        // process.
        ServiceTest::ProgramRun run = world.Start({"--debug"});
        ASSERT_TRUE(run.process.Started());
        // The signal is held back until the file monitor thread has reported, because the closing
        // text checked below includes the end of that thread.
        ASSERT_TRUE(ServiceTest::WaitForText(run.outputFile, "ScheduleManager::FileMonitorThread()"))
            << CoreTest::ReadFile(run.outputFile);
        ::kill(run.process.Pid(), signal);
        ASSERT_TRUE(run.process.WaitFor(10000));
        EXPECT_EQ(run.process.ExitCode(), 0);
        const std::string output = CoreTest::ReadFile(run.outputFile);
        // The log file is given in the settings as "%APPDATA%/scheduler.log", so this line also
        // shows the token replaced by the data folder.
        const std::string summary = "Cairnstow Path : " + Core::Platform::ExecutableFolder() +
                                    "\nJob Directory  : " + world.JobDir() + "\nDefault Process: " + world.Recorder() +
                                    "\nLog File       : " + world.Path("data") + "/scheduler.log" +
                                    "\nStatus File    : " + world.StatusFile() +
                                    "\n<>----------<> SESSION START <>----------<>\n";
        EXPECT_NE(output.find(summary), std::string::npos) << output;
        // The three lines must follow each other directly: the monitor thread has to be finished
        // before the session reports its end.
        EXPECT_NE(output.find("ScheduleManager::shutdown()\nScheduleManager::FileMonitorThread() Thread Shutdown "
                              "Complete\n<>----------<> SESSION END   <>----------<>\n"),
                  std::string::npos)
            << output;
    }
}

TEST(ServiceCycle, WithoutTheInstallPathTheDefaultProcessIsTheJobProgramBesideIt) {
    ServiceWorld world;
    // The world writes a path value when it is built, so it has to be removed before the program
    // starts and looks for it.
    Core::Platform::RegistryStore(Core::Platform::RegistryHive::LocalMachine)
        .DeleteValue("SOFTWARE\\Quillmere\\Cairnstow2", "path");
    ServiceTest::ProgramRun run = world.Start({"--debug"});
    ASSERT_TRUE(ServiceTest::WaitForText(run.outputFile, "SESSION START")) << CoreTest::ReadFile(run.outputFile);
    ::kill(run.process.Pid(), SIGTERM);
    ASSERT_TRUE(run.process.WaitFor(10000));
    const std::string output = CoreTest::ReadFile(run.outputFile);
    // The session line right after the error shows that a missing path does not keep the session
    // from starting.
    EXPECT_NE(output.find("Error: Unable to find [path] registry entry!\n<>----------<> SESSION START"),
              std::string::npos)
        << output;
    // Without the path the summary of folders and files is left out altogether.
    EXPECT_EQ(output.find("Job Directory"), std::string::npos) << output;
}

}  // namespace

namespace {

TEST(ServiceCycle, WithoutTheControlLibraryBesideItAnActionFailsWithTheLoadLine) {
    ServiceWorld world;
    // A copy of the program in a folder of its own, finding its other
    // libraries where the build staged them.
    const std::string folder = world.Path("alone/");
    std::filesystem::create_directories(folder);
    // Only the program is copied, so the control library is absent from the new folder.
    std::filesystem::copy_file(Core::Platform::ExecutableFolder() + "cwplansvc", folder + "cwplansvc");
    // This lets the loader find the libraries the program is linked with. It does not help the
    // control library, which is asked for by its full path in the program's own folder, as the
    // expected message shows.
    CoreTest::ScopedEnvironment libraries("LD_LIBRARY_PATH", Core::Platform::ExecutableFolder().c_str());
    Core::Platform::StartOptions options;
    options.outputFile = world.Path("alone.out");
    // Started directly because the world's own Start takes the program from the staged folder.
    Core::Platform::ChildProcess run = Core::Platform::ChildProcess::Start({folder + "cwplansvc", "--status"}, options);
    ASSERT_TRUE(run.Started());
    // The exit status is the error number of the failed load, the same one that ends the printed
    // line.
    EXPECT_EQ(run.Wait(), ENOENT);
    EXPECT_EQ(CoreTest::ReadFile(world.Path("alone.out")),
              "Error loading DLL [" + folder + "libcwsvcctl.so]: " + std::to_string(ENOENT) + "\n");
}

}  // namespace
