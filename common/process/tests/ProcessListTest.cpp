// The process list against real children started under names of our own,
// each case in a PID namespace of its own: the names it looks for may be
// running elsewhere on the machine too.
#include "OwnPidNamespace.h"
#include "Platform/ProcessLauncher.h"
#include "ProcessList.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using Core::Platform::ChildProcess;

class ProcessListTest : public ::testing::Test {
protected:
    // A copy of program in the temp folder under name (not a link: the
    // kernel names a process after the file it ran).
    std::string Copy(const std::string& program, const std::string& name) {
        const std::string path = folder / name;
        std::filesystem::copy_file(program, path);
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // Starts a child and waits until /proc lists it under name.
    ChildProcess StartNamed(const std::vector<std::string>& argv, const std::string& name) {
        ChildProcess child = ChildProcess::Start(argv);
        EXPECT_TRUE(child.Started());
        for (int i = 0; i < 250 && !Listed(child.Pid(), name); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(Listed(child.Pid(), name));
        return child;
    }
    static bool Listed(int pid, const std::string& name) {
        for (const Process::Entry& entry : Process::List())
            if (entry.pid == pid) return Process::SameProgramName(name, entry.name);
        return false;
    }
    CoreTest::TempFolder folder;
};

TEST_F(ProcessListTest, WholeNamesMatchIgnoringCaseAndExeAndCarryTheRealUser) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    ChildProcess child = StartNamed({Copy("/bin/sleep", "cwprobe"), "30"}, "cwprobe");
    Process::Entry found;
    ASSERT_TRUE(Process::FindFirst("cwprobe", ::getuid(), found));
    EXPECT_EQ(found.pid, child.Pid());
    EXPECT_EQ(found.uid, ::getuid());
    for (const char* same : {"cwprobe", "CWPROBE", "cwprobe.exe", "CwProbe.EXE"}) EXPECT_TRUE(Process::IsProcessRunning(same)) << same;
    EXPECT_TRUE(Process::IsProcessRunning("cwprobe", true));
    for (const char* other : {"cwprob", "probe", "cwprobe2", "cwprobe.ex", ".exe"}) EXPECT_FALSE(Process::IsProcessRunning(other)) << other;
    EXPECT_FALSE(Process::FindFirst("cwprobe", ::getuid() + 4242, found)) << "another user's process is not ours";
    EXPECT_EQ(Process::End(found, 5000), 0);
    EXPECT_FALSE(Process::IsAlive(found));
}

TEST_F(ProcessListTest, ReadByIdGivesTheListedEntryWhileItRuns) {
    ChildProcess child = StartNamed({Copy("/bin/sleep", "cwprobe"), "30"}, "cwprobe");
    Process::Entry read;
    ASSERT_TRUE(Process::Read(child.Pid(), read));
    EXPECT_EQ(read.name, "cwprobe");
    EXPECT_EQ(read.uid, ::getuid());
    ASSERT_EQ(Process::End(read, 5000), 0);
    EXPECT_FALSE(Process::Read(child.Pid(), read)) << "ended (a zombie until reaped)";
    child.Wait();
    EXPECT_FALSE(Process::Read(child.Pid(), read));
    EXPECT_FALSE(Process::Read(0, read));
}

TEST_F(ProcessListTest, NameLongerThanTheKernelKeepsIsReadFromTheExecutable) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    const std::string name = "cairnstow-job-runner";
    ChildProcess child = StartNamed({Copy("/bin/sleep", name), "30"}, name);
    EXPECT_TRUE(Process::IsProcessRunning(name));
    EXPECT_FALSE(Process::IsProcessRunning(name.substr(0, 15)));
    EXPECT_EQ(Process::KillProcessByName(name), 1);
    EXPECT_TRUE(child.WaitFor(5000));
}

TEST_F(ProcessListTest, ProcessIgnoringTermIsKilledAfterTheGracePeriod) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    // The shell says when it ignores SIGTERM: one sent before would end it.
    const std::string ready = folder / "ready";
    ChildProcess child = StartNamed(
        {Copy("/bin/sh", "stubborn"), "-c", "trap '' TERM; : > '" + ready + "'; while :; do sleep 0.05; done"}, "stubborn");
    for (int i = 0; i < 500 && !std::filesystem::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(ready));
    Process::Entry found;
    ASSERT_TRUE(Process::FindFirst("stubborn", Process::kAnyUser, found));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Process::End(found, 300), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_TRUE(child.WaitFor(5000));
    EXPECT_EQ(child.ExitCode(), 128 + 9);
}

// Both processes of the name end by SIGKILL, one that ignores SIGTERM
// included; "job" is not "cwjob"; another user's process of the name stays.
TEST_F(ProcessListTest, KillEndsEveryProcessOfTheNameOfThisUserOnly) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    const std::string program = Copy("/bin/sh", "cwjob");
    const std::vector<std::string> stubborn = {program, "-c", "trap '' TERM; while :; do sleep 0.05; done"};
    ChildProcess first = StartNamed(stubborn, "cwjob");
    ChildProcess second = StartNamed(stubborn, "cwjob");
    EXPECT_EQ(Process::KillProcessByName("job"), 0);
    EXPECT_FALSE(first.IsFinished());

    ChildProcess foreign;
    const bool root = ::geteuid() == 0;
    if (root) {
        // The same program, run as nobody through setpriv, under the same name.
        ::chmod(folder.Path().c_str(), 0755);
        foreign = StartNamed({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program, "-c", "while :; do sleep 0.05; done"}, "cwjob");
    }
    EXPECT_EQ(Process::KillProcessByName("cwjob"), 2);
    EXPECT_TRUE(first.WaitFor(5000));
    EXPECT_TRUE(second.WaitFor(5000));
    EXPECT_EQ(first.ExitCode(), 128 + 9);
    EXPECT_FALSE(Process::IsProcessRunning("cwjob", true));
    if (root) {
        Process::Entry other;
        ASSERT_TRUE(Process::FindFirst("cwjob", 65534, other)) << "another user's process stays";
        EXPECT_EQ(Process::End(other, 2000), 0);
        EXPECT_TRUE(foreign.WaitFor(5000));
    }
}

}  // namespace
