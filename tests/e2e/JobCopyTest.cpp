// The copy of its job file that a run keeps while it runs, to bring back a
// job file lost meanwhile: it never holds a password in the clear, and it
// goes when the run ends.
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

// The job's text as a person writes it by hand: the password in plain text.
std::string WithPlainPassword(std::string text, const std::string& password) {
    const std::string key = "<node name=\"Password\" value=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos) return text;
    const size_t start = at + key.size();
    return text.replace(start, text.find('"', start) - start, password);
}

}  // namespace

TEST(JobCopy, HoldsNoPlainPasswordAndGoesWhenTheRunEnds) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    JobText job = E2E::ArchiveBackup(world, source);
    E2E::PauseBeforeTheFirstFile(world, job, "daily");
    const std::string jobFile = world.JobDir() + "/daily.xml";
    CoreTest::WriteFile(jobFile, WithPlainPassword(job.Text(), E2E::kArchivePassword));
    fs::permissions(jobFile, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_NE(world.JobFile("daily.xml").find(E2E::kArchivePassword), std::string::npos);

    Core::Platform::ChildProcess run = world.StartJob({"daily.xml"});
    const bool paused = E2E::WaitUntil([&] { return world.StatusValue("daily.status", "CurrentTask") == "Copying Files"; }) &&
                        E2E::WaitUntil([&] { return !fs::exists(world.JobDir() + "/daily.action"); });
    const std::string copy = paused ? world.JobFile("daily.tmp") : std::string();
    world.WriteSideFile("daily.action", "Action=Continue\r\n");
    const bool ended = run.WaitFor(60000);
    if (!ended) {
        ::kill(run.Pid(), SIGKILL);
        run.Wait();
    }
    ASSERT_TRUE(paused && ended) << world.LogText("cairnstow.log");
    EXPECT_EQ(run.ExitCode(), 0) << world.LogText("cairnstow.log");
    EXPECT_NE(copy.find("<node name=\"Password\" value=\"::B3U00I678"), std::string::npos) << copy;
    EXPECT_EQ(copy.find(E2E::kArchivePassword), std::string::npos) << copy;
    EXPECT_FALSE(fs::exists(world.JobDir() + "/daily.tmp"));
}
