/*
 * Tests the watchdog from outside and from inside a process. Where it may end the process, a child
 * is started and judged by its exit code and by the logs and status file it leaves in a scratch
 * folder. The remaining tests use an observer and the time-out setting in the test process itself,
 * whose registry and logs the test environment has set up.
 */
#include "BackupTestSupport.h"
#include "WatchDog.h"

#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using Core::MString;
using CoreTest::ReadFile;

// The stand-in job runner, in a scratch folder of its own for its logs and
// its job.
class WatchDogProcessTest : public ::testing::Test {
protected:
    // The arguments follow the child's own order: mode, log folder, job path, time-out in seconds.
    // The job path decides where the status file goes: daily.xml leads to daily.status in the same
    // folder.
    Core::Platform::ChildProcess Run(const char* mode, const char* timeout) {
        return Core::Platform::ChildProcess::Start(
            {std::string(Core::GetAppPath()) + "backuptest/cwwatchdogchild", mode, folder.Path(), folder / "daily.xml",
             timeout});
    }

    // GoogleTest builds a new fixture for each test, so no child sees another's logs.
    CoreTest::TempFolder folder;
};

TEST_F(WatchDogProcessTest, EndsAJobThatMakesNoStep) {
    const auto start = std::chrono::steady_clock::now();
    Core::Platform::ChildProcess child = Run("expire", "2");
    ASSERT_TRUE(child.Started());
    // The limit of 60 s turns a child that hangs into a failed test instead of a run that never
    // ends.
    ASSERT_TRUE(child.WaitFor(60000));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Ended by the watchdog (exit code 1), not at the end of its own life
    // (5 s of sleeps, exit code 0), and not before the time-out.
    EXPECT_EQ(child.ExitCode(), 1);
    // The clock started before the child did, so its start-up counts as well. The bound lies
    // between the time-out of 2 s and the child's own life of 5 s.
    EXPECT_GE(elapsed, std::chrono::milliseconds(2900));

    const std::string backupLog = ReadFile(folder / "backup.log");
    // The child's process id ties the line to this very process.
    EXPECT_NE(backupLog.find(" | Watchdog process " + std::to_string(child.Pid()) + " starting\r\n"), std::string::npos)
        << backupLog;
    EXPECT_NE(backupLog.find(" terminating current process\r\n"), std::string::npos) << backupLog;
    EXPECT_EQ(backupLog.find("shutting down"), std::string::npos);
    EXPECT_NE(ReadFile(folder / "errors.log").find(": 82148100,Backup Process Timed Out, "), std::string::npos)
        << ReadFile(folder / "errors.log");
    // Position 0 means the file begins with the failed state, so the "Copying Files" status the
    // child wrote at its start is no longer there.
    EXPECT_EQ(ReadFile(folder / "daily.status").find("CurrentTask=Failed\r\nSeconds="), 0u)
        << ReadFile(folder / "daily.status");
}

TEST_F(WatchDogProcessTest, PausedItNeverFires) {
    // Time-out 1, paused, and the process lives 4 s before it ends itself.
    Core::Platform::ChildProcess child = Run("paused", "1");
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor(60000));
    EXPECT_EQ(child.ExitCode(), 0);
    const std::string backupLog = ReadFile(folder / "backup.log");
    EXPECT_NE(backupLog.find(" | Pausing watchdog because of lengthy op Erase\r\n"), std::string::npos) << backupLog;
    EXPECT_NE(backupLog.find(" shutting down\r\n"), std::string::npos) << backupLog;
    EXPECT_EQ(backupLog.find("terminating"), std::string::npos);
}

// With time-out 1 the child lives (1 + 3) * 1000 = 4000 ms and kicks after each sleep of 200 ms,
// 20 times in all. Without the kicks the time-out would pass well before the end.
TEST_F(WatchDogProcessTest, KickedItNeverFires) {
    Core::Platform::ChildProcess child = Run("kicked", "1");
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor(60000));
    EXPECT_EQ(child.ExitCode(), 0);
    EXPECT_EQ(ReadFile(folder / "backup.log").find("terminating"), std::string::npos);
}

TEST(WatchDogTest, DestructionReturnsAtOnceAndSaysSo) {
    // An hour, so that the time-out cannot pass during the test.
    auto observer = std::make_unique<WatchDogObserver>(3600);
    observer->Kick();
    EXPECT_EQ(observer->Notify(MediaObserver::kLengthyOpEnd, "Burn", ""), 0);
    EXPECT_EQ(observer->Notify(MediaObserver::kStatus, "1", "x"), 0);
    // Waits for the start line first, so that the time taken below is that of the shutdown alone.
    ASSERT_TRUE(BackupTest::WaitUntil([] { return BackupTest::LogHasLineHolding("backup.log", "Watchdog process"); }));
    const auto start = std::chrono::steady_clock::now();
    // Must not sit out the time-out: the bound is 1.2 s against 3600 s.
    observer.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    EXPECT_TRUE(BackupTest::LogHasLineHolding("backup.log", " | Resuming watchdog after lengthy op Burn"));
    EXPECT_TRUE(BackupTest::LogHasLineHolding("backup.log", " shutting down"));
}

TEST(WatchDogTest, TimeOutSetting) {
    auto registry = Core::GetObjectRegistry();
    const MString old = registry->GetString("config/job/timeout");
    // Text that is no number, and empty text, give the default of 3600, but "0" is a number and
    // stays 0.
    for (const auto& [text, seconds] : {std::pair{"2", 2}, std::pair{"abc", 3600}, std::pair{"", 3600}, std::pair{"0", 0}}) {
        registry->SetString("config/job/timeout", text);
        EXPECT_EQ(ConfiguredJobTimeout(), seconds) << text;
    }
    // The registry is shared by the tests of this process, so the old value goes back. The loop
    // uses EXPECT, not ASSERT, so a mismatch still reaches this line.
    registry->SetString("config/job/timeout", old);
}

}  // namespace
