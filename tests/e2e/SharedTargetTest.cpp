// Two runs that no job lock keeps apart (two users, or two machines on one
// shared folder) write one archive file at once: each writes a file of its
// own, exactly one puts its archive in place and says so, and the other
// fails with its ERROR line and leaves that archive whole.
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

struct SharedCase {
    const char* name;
    bool earlierArchive;  // a backup from before is in place when both start
};

void PrintTo(const SharedCase& shared, std::ostream* out) { *out << shared.name; }

class SharedArchiveTarget : public ::testing::TestWithParam<SharedCase> {};

// The job jobName backing source up into the world's "out/shared.cwa",
// held by a pause before its first file until its action file says go on.
JobText SharedArchiveJob(const JobWorld& world, const std::string& jobName, const std::string& source) {
    JobText job = E2E::ArchiveBackup(world, source, jobName);
    job.Set("Targets/001/File", "shared.cwa");
    E2E::PauseBeforeTheFirstFile(world, job, jobName);
    world.WriteJob(jobName + ".xml", job);
    return job;
}

}  // namespace

TEST_P(SharedArchiveTarget, OneRunWinsWholeAndTheOtherFailsWithoutTouchingIt) {
    JobWorld world;
    const std::vector<std::string> names{"alpha", "beta"};
    for (size_t at = 0; at < names.size(); ++at)
        for (int file = 0; file < 40; ++file)
            E2E::WriteSampleFile(world.Path("src-" + names[at]) + "/f" + std::to_string(file), 30000, 10 * at + file);
    if (GetParam().earlierArchive) {
        E2E::WriteSampleFile(world.Path("src-old/old.txt"), 100, 99);
        JobText old = E2E::ArchiveBackup(world, world.Path("src-old"), "old");
        old.Set("Targets/001/File", "shared.cwa");
        world.WriteJob("old.xml", old);
        ASSERT_EQ(world.RunJob({"old.xml"}), 0) << world.LogText("cairnstow.log");
    }
    for (const std::string& name : names) SharedArchiveJob(world, name, world.Path("src-" + name));

    std::vector<Core::Platform::ChildProcess> runs;
    for (const std::string& name : names) runs.push_back(world.StartJobWithItsOwnLock(name));
    const bool bothPaused = E2E::WaitUntil(
        [&] { return E2E::HeldBeforeTheFirstFile(world, "alpha") && E2E::HeldBeforeTheFirstFile(world, "beta"); }, 60000);
    for (const std::string& name : names) world.WriteSideFile(name + ".action", "Action=Continue\r\n");
    std::vector<int> exits;
    for (auto& run : runs) {
        if (!run.WaitFor(60000)) ::kill(run.Pid(), SIGKILL);
        run.Wait();
        exits.push_back(run.ExitCode());
    }
    ASSERT_TRUE(bothPaused) << world.LogText("cairnstow.log");

    // Exactly one exits 0; the other names why it failed.
    ASSERT_EQ((exits == std::vector<int>{0, 1}) + (exits == std::vector<int>{1, 0}), 1)
        << exits[0] << " " << exits[1] << "\n" << world.LogText("cairnstow.log");
    const std::string winner = exits[0] == 0 ? names[0] : names[1];
    const std::string loser = exits[0] == 0 ? names[1] : names[0];
    EXPECT_GE(world.LogLine("cairnstow.log", "," + loser + ",BACKUP ERROR("), 0) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "Another run put its backup in place meanwhile: " + world.Path("out/shared.cwa")), 0)
        << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "," + winner + ",BACKUP STATUS(266): Backup Completed"), 0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(world.Path("out"))) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"shared.cwa"});

    // What is in place is the winner's backup, whole.
    JobText restore = E2E::RestoreFrom(world, "cwa://" + world.Path("out/shared.cwa"), "Alternate Location");
    restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    world.WriteJob("_restore_daily.xml", restore);
    ASSERT_EQ(world.RunJob({"_restore_daily.xml"}), 0) << world.LogText("cairnstow.log");
    std::string why;
    EXPECT_TRUE(E2E::SameTree(world.Path("src-" + winner), world.Path("rest") + world.Path("src-" + winner), why))
        << why;
    EXPECT_FALSE(fs::exists(world.Path("rest") + world.Path("src-" + loser)));
}

INSTANTIATE_TEST_SUITE_P(Starts, SharedArchiveTarget,
                         ::testing::Values(SharedCase{"OnAnEmptyFolder", false}, SharedCase{"OverAnEarlierBackup", true}),
                         [](const ::testing::TestParamInfo<SharedCase>& info) { return std::string(info.param.name); });
