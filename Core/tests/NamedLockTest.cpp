/*
 * Exercises a lock that is known by its name and backed by a file, between objects of one process
 * and between processes. The fixture points the lock folder at a temporary one through the
 * environment. Helper processes write "held" or "busy" to a result file, and the tests wait for
 * that text before they judge the lock. Holders end by SIGKILL, so no clean-up code of theirs can
 * be what frees the lock. The later tests check how names map to files, the modes of files and
 * folders, and which folders are refused.
 */
#include "Platform/NamedLock.h"

#include "Platform/ProcessLauncher.h"
#include "PlatformTestSupport.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

extern char** environ;

using namespace Core::Platform;
using CoreTest::HelperPath;
using CoreTest::ModeOf;
using CoreTest::ScopedEnvironment;
using CoreTest::TempFolder;

namespace {

class NamedLockTest : public ::testing::Test {
protected:
    void SetUp() override { Core::SetLogDir(folder.Path().c_str()); }
    // Runs before the fixture's members are destroyed, so the log folder is reset while the
    // temporary folder still exists.
    void TearDown() override { Core::SetLogDir(""); }

    // A helper process that holds the lock of name until it is killed.
    ChildProcess StartHolder(const std::string& name) {
        // The counter gives each holder of a test its own file, "holder0", then "holder1". With
        // one shared file, a second wait could read the "held" left by the first holder and return
        // too early.
        const std::string result = folder / ("holder" + std::to_string(holders++));
        ChildProcess holder = ChildProcess::Start({HelperPath(), "hold-lock", name, result});
        EXPECT_TRUE(holder.Started());
        EXPECT_EQ(CoreTest::WaitForFile(result), "held");
        return holder;
    }

    TempFolder folder;
    // Must stay below folder, whose path its initializer reads.
    ScopedEnvironment lockDir{"CAIRNSTOW_LOCK_DIR", folder.Path().c_str()};
    int holders = 0;
};

}  // namespace

TEST_F(NamedLockTest, IsExclusiveAndFreeAgainAfterRelease) {
    NamedLock first("Cairnstow Tray Process");
    NamedLock second("Cairnstow Tray Process");
    EXPECT_FALSE(NamedLock::IsHeld("Cairnstow Tray Process"));
    EXPECT_TRUE(first.TryAcquire());
    EXPECT_TRUE(first.TryAcquire());  // already held by this object
    EXPECT_TRUE(first.Holds());
    EXPECT_FALSE(second.TryAcquire());
    // Nothing can release the lock during this wait, since first is released further down on this
    // same thread. The wait therefore has to end by its time limit.
    EXPECT_FALSE(second.Acquire(30));
    EXPECT_TRUE(NamedLock::IsHeld("Cairnstow Tray Process"));
    first.Release();
    EXPECT_FALSE(first.Holds());
    EXPECT_FALSE(NamedLock::IsHeld("Cairnstow Tray Process"));
    EXPECT_TRUE(second.TryAcquire());
    {
        NamedLock scoped("Scoped");
        EXPECT_TRUE(scoped.TryAcquire());
    }
    // Scoped was never released by a call, so its destructor must have done it.
    EXPECT_FALSE(NamedLock::IsHeld("Scoped"));
}

TEST_F(NamedLockTest, IsExclusiveAcrossProcessesAndFreedWhenTheHolderIsKilled) {
    ChildProcess holder = StartHolder("Global\\Cairnstow Job Process");
    NamedLock lock("Global\\Cairnstow Job Process");
    EXPECT_TRUE(NamedLock::IsHeld("Global\\Cairnstow Job Process"));
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_FALSE(lock.Acquire(30));

    // A second process cannot take it either.
    const std::string result = folder / "second";
    ChildProcess second = ChildProcess::Start({HelperPath(), "hold-lock", "Global\\Cairnstow Job Process", result});
    EXPECT_EQ(CoreTest::WaitForFile(result), "busy");
    ::kill(second.Pid(), SIGKILL);

    ::kill(holder.Pid(), SIGKILL);
    // kill only sends the signal. Without this wait the probe below could run while the holder is
    // still alive and holding the lock.
    holder.Wait();
    EXPECT_FALSE(NamedLock::IsHeld("Global\\Cairnstow Job Process"));
    EXPECT_TRUE(lock.TryAcquire());
}

TEST_F(NamedLockTest, AcquireWaitsUntilTheHolderLetsGo) {
    ChildProcess holder = StartHolder("Cairnstow FS Host Process");
    const int pid = holder.Pid();
    std::thread killer([pid] {
        Core::Platform::SleepMs(50);
        ::kill(pid, SIGKILL);
    });
    NamedLock lock("Cairnstow FS Host Process");
    EXPECT_TRUE(lock.Acquire(10000));
    // Joined before the holder is waited for: once a process is reaped its pid can be reused, and
    // a late kill could hit another process.
    killer.join();
    holder.Wait();
    // The second holder reports "held" only if it finds the lock free, so this object has to let
    // go first.
    lock.Release();

    ChildProcess again = StartHolder("Cairnstow FS Host Process");
    const int againPid = again.Pid();
    std::thread secondKiller([againPid] {
        Core::Platform::SleepMs(50);
        ::kill(againPid, SIGKILL);
    });
    // This wait has no limit of its own, so the thread that kills the holder must already be
    // started.
    EXPECT_TRUE(lock.Acquire(NamedLock::kWaitForever));
    secondKiller.join();
}

TEST_F(NamedLockTest, AChildProcessNeverKeepsTheLock) {
    NamedLock lock("Global\\Cairnstow GUI Process");
    ASSERT_TRUE(lock.TryAcquire());
    // Started without any descriptor clean-up, so only close-on-exec can keep
    // the lock file from passing on.
    const std::string helper = HelperPath();
    // The argument list must end with a null pointer, and its first entry points into helper,
    // which has to outlive the spawn. The long sleep keeps the child running through the checks
    // below.
    char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>("sleep"), const_cast<char*>("5000"), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, helper.c_str(), nullptr, nullptr, argv, environ), 0);
    lock.Release();
    EXPECT_FALSE(NamedLock::IsHeld("Global\\Cairnstow GUI Process"));
    NamedLock other("Global\\Cairnstow GUI Process");
    EXPECT_TRUE(other.TryAcquire());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST_F(NamedLockTest, TheProbeTakesNothingAndMakesNothing) {
    const std::string path = NamedLock::LockFilePath("Never Used");
    EXPECT_FALSE(NamedLock::IsHeld("Never Used"));
    EXPECT_FALSE(std::filesystem::exists(folder / "user"));
    EXPECT_FALSE(std::filesystem::exists(path));

    NamedLock holder("Probed");
    ASSERT_TRUE(holder.TryAcquire());
    // Asked repeatedly because a probe that took or freed the lock as a side effect would change a
    // later answer.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(NamedLock::IsHeld("Probed"));
    EXPECT_TRUE(holder.Holds());
    holder.Release();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(NamedLock::IsHeld("Probed"));
    // Right after the probes another process takes it at once.
    ChildProcess other = StartHolder("Probed");
    EXPECT_TRUE(NamedLock::IsHeld("Probed"));
    ::kill(other.Pid(), SIGKILL);
}

TEST_F(NamedLockTest, NamesBecomeOneFileInTheirFolder) {
    // The prefix "Global\" picks the folder and is dropped. In the rest, slashes, backslashes,
    // percent signs, control characters and non-ASCII bytes become %XX, so "Global\..\x" gives
    // "..%5Cx.lock" and cannot leave its folder. "Local\" is no prefix here and is escaped like
    // other text.
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"Global\\Cairnstow GUI Process", folder / "global/Cairnstow GUI Process.lock"},
        {"Cairnstow Tray Process", folder / "user/Cairnstow Tray Process.lock"},
        {"a/../b", folder / "user/a%2F..%2Fb.lock"},
        {"..", folder / "user/...lock"},
        {"Global\\..\\x", folder / "global/..%5Cx.lock"},
        {"Local\\x%y", folder / "user/Local%5Cx%25y.lock"},
        {"t\xC3\xA9st\n", folder / "user/t%C3%A9st%0A.lock"},
    };
    for (const auto& c : cases) EXPECT_EQ(NamedLock::LockFilePath(c.name), c.path) << c.name;

    // "Global\x" and "x" are two locks.
    NamedLock global("Global\\x");
    NamedLock user("x");
    EXPECT_TRUE(global.TryAcquire());
    EXPECT_TRUE(user.TryAcquire());
    // The sticky bit lets every user create locks here but not remove those of others.
    EXPECT_EQ(ModeOf(folder / "global"), 01777u);
    EXPECT_EQ(ModeOf(folder / "user"), 0700u);
    EXPECT_EQ(ModeOf(folder / "global/x.lock"), 0644u);

    EXPECT_THROW(NamedLock(""), Core::Exception);
    // Nothing is left of this name once the prefix is taken off, so it counts as empty.
    EXPECT_THROW(NamedLock("Global\\"), Core::Exception);
    EXPECT_THROW(NamedLock::IsHeld(""), Core::Exception);
}

TEST_F(NamedLockTest, UserLocksLiveInTheRuntimeFolderOrAPrivateFallback) {
    const ScopedEnvironment noOverride("CAIRNSTOW_LOCK_DIR", nullptr);
    {
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.Path().c_str());
        EXPECT_EQ(NamedLock::LockFilePath("Tray"), folder / "cairnstow/Tray.lock");
        NamedLock lock("Tray");
        EXPECT_TRUE(lock.TryAcquire());
        EXPECT_EQ(ModeOf(folder / "cairnstow"), 0700u);
        EXPECT_EQ(ModeOf(folder / "cairnstow/Tray.lock"), 0600u);
    }
    const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
    // Only paths are computed from here on; no lock is taken in these system-wide folders.
    EXPECT_EQ(NamedLock::LockFilePath("Tray"), "/tmp/cairnstow-" + std::to_string(::geteuid()) + "/Tray.lock");
    EXPECT_EQ(NamedLock::LockFilePath("Global\\Job"), "/run/lock/cairnstow/Job.lock");
}

TEST_F(NamedLockTest, RefusesLockFoldersThatOthersCouldTamperWith) {
    std::filesystem::create_directory(folder / "elsewhere");
    std::filesystem::create_directory_symlink(folder / "elsewhere", folder / "user");
    NamedLock viaLink("x");
    // The constructor accepts the name without complaint; the folder is checked when the lock is
    // taken.
    EXPECT_THROW(viaLink.TryAcquire(), Core::Exception);

    std::filesystem::create_directory(folder / "global");
    ::chmod((folder / "global").c_str(), 0777);  // writable for all but not sticky
    NamedLock shared("Global\\x");
    EXPECT_THROW(shared.TryAcquire(), Core::Exception);

    // A private folder of our own that others may enter is made private.
    std::filesystem::remove(folder / "user");
    std::filesystem::create_directory(folder / "user");
    ::chmod((folder / "user").c_str(), 0755);
    // The object that failed on the link succeeds now, so a refusal leaves no lasting state in it.
    EXPECT_TRUE(viaLink.TryAcquire());
    EXPECT_EQ(ModeOf(folder / "user"), 0700u);
}
