// A case run in a PID namespace of its own (OwnPidNamespace.h) against a
// process of the same name that runs outside it, as another checkout's test
// or the user's own backup would.
#include "OwnPidNamespace.h"
#include "Platform/ProcessLauncher.h"
#include "ProcessList.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using Core::Platform::ChildProcess;

constexpr char kName[] = "cwbystander";

// A copy of sleep named kName in folder.
std::string Sleeper(const CoreTest::TempFolder& folder) {
    const std::string path = folder / kName;
    std::filesystem::copy_file("/bin/sleep", path);
    ::chmod(path.c_str(), 0755);
    return path;
}

bool Gone(pid_t pid) { return ::kill(pid, 0) != 0; }

// The process of the name outside is neither listed nor ended inside; the
// one started inside is; a child orphaned inside is reaped there, so that
// its pid goes as it would on the machine.
TEST(OwnPidNamespace, ACaseThereSeesAndEndsOnlyWhatItStartedAndOrphansAreReaped) {
    CoreTest::TempFolder folder;
    const std::string program = Sleeper(folder);
    if (!CoreTest::InOwnPidNamespace()) {
        ChildProcess outside = ChildProcess::Start({program, "60"});
        ASSERT_TRUE(outside.Started());
        for (int i = 0; i < 250 && !Process::IsProcessRunning(kName); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(Process::IsProcessRunning(kName));
        const CoreTest::PidNamespaceRun run = CoreTest::RunInOwnPidNamespace();
        const bool survived = !outside.IsFinished();
        ::kill(outside.Pid(), SIGKILL);
        if (run == CoreTest::PidNamespaceRun::kUnavailable) GTEST_SKIP() << CoreTest::kNoPidNamespace;
        EXPECT_TRUE(survived) << "the process outside was ended from the namespace";
        return;
    }
    EXPECT_NE(CoreTest::CurrentPidNamespace(), "");
    EXPECT_FALSE(Process::IsProcessRunning(kName)) << "the process outside is seen";
    EXPECT_EQ(Process::KillProcessByName(kName), 0);

    ChildProcess inside = ChildProcess::Start({program, "60"});
    ASSERT_TRUE(inside.Started());
    for (int i = 0; i < 250 && !Process::IsProcessRunning(kName); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Process::KillProcessByName(kName), 1);
    EXPECT_TRUE(inside.WaitFor(5000));

    // A shell that leaves a short sleep behind: its parent gone, the sleep
    // is the namespace's first process's to reap.
    const std::string pidFile = folder / "orphan.pid";
    ASSERT_EQ(Core::Platform::RunAndWait({"/bin/sh", "-c", "sleep 0.2 & echo $! > '" + pidFile + "'"}), 0);
    pid_t orphan = 0;
    std::ifstream(pidFile) >> orphan;
    ASSERT_GT(orphan, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Gone(orphan) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Gone(orphan)) << "the orphan stays a zombie";
}

}  // namespace
