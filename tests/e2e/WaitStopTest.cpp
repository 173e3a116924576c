// A SIGTERM reaches a job that is waiting: for its wait item, or for an
// answer to its question about a full target. The run ends through its Stop
// path, as when the user answers Stop, and does not wait on.
#include "JobWorld.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

struct WaitCase {
    const char* name;
    bool fullTarget;  // waits for an answer to "Out of space", else for "::wait"
};

void PrintTo(const WaitCase& wait, std::ostream* out) { *out << wait.name; }

class WaitStop : public ::testing::TestWithParam<WaitCase> {};

// The end sequence's own pauses take a few seconds; the waits below last a
// minute or for ever.
constexpr uint32_t kEndsWithinMs = 20000;

}  // namespace

TEST_P(WaitStop, ASigtermEndsTheWaitAsTheUsersStop) {
    JobWorld world;
    const std::string source = world.Path("src");
    const std::string target = world.Path("out");
    fs::create_directories(target);
    JobText job = E2E::PlainBackup(world, source);
    if (GetParam().fullTarget) {
        if (!E2E::MountSmallDisk(target, 16))
            GTEST_SKIP() << "a small tmpfs of its own needs root";
        // Less room than a volume needs from the start: the run asks at once.
        E2E::WriteSampleFile(target + "/filler", 12 << 20, 99);
        for (int i = 0; i < 6; ++i) E2E::WriteSampleFile(source + "/f" + std::to_string(i), 4 << 20, i);
    } else {
        E2E::WriteSampleFile(source + "/a.txt", 100, 1);
        job.Set("Settings/Actions/ExecBeforeBackup", "::wait;60;");
    }
    world.WriteJob("daily.xml", job);

    Core::Platform::ChildProcess run = world.StartJob({"daily.xml"});
    const bool waiting = E2E::WaitUntil([&] {
        return GetParam().fullTarget ? fs::exists(world.JobDir() + "/daily.request")
                                     : world.StatusValue("daily.status", "CurrentTask") == "Waiting";
    });
    if (waiting) ::kill(run.Pid(), SIGTERM);
    const bool ended = run.WaitFor(kEndsWithinMs);
    if (!ended) {
        ::kill(run.Pid(), SIGKILL);
        run.Wait();
    }
    if (GetParam().fullTarget) E2E::UnmountSmallDisk(target);
    ASSERT_TRUE(waiting) << world.LogText("cairnstow.log");
    ASSERT_TRUE(ended) << "still waiting after the SIGTERM";
    EXPECT_EQ(run.ExitCode(), 1) << world.LogText("cairnstow.log") << world.LogText("backup.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "WARNING(550): Job Cancelled by User"), 0) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(366): Backup Failed"), 0);
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Failed");
}

INSTANTIATE_TEST_SUITE_P(Waits, WaitStop,
                         ::testing::Values(WaitCase{"WaitItem", false}, WaitCase{"OutOfSpaceQuestion", true}),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });
