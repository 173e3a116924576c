// A backup writes its archive under a name of its own beside it and renames
// it into place when whole. A run killed while writing leaves that file
// behind; the next run of the archive's name removes it, but never a file
// that a live run is writing, nor the user's own files of a like name.
#include "JobWorld.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/xattr.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

constexpr char kMark[] = "user.cairnstow.replacing";

// The names in the world's "out" folder; none before the first run makes it.
std::set<std::string> OutNames(const JobWorld& world) {
    std::set<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(world.Path("out"), missing))
        names.insert(entry.path().filename().string());
    return names;
}

// The names of the archive "backup.cwa"'s temporaries in "out".
std::set<std::string> Temporaries(const JobWorld& world) {
    std::set<std::string> found;
    for (const std::string& name : OutNames(world))
        if (name.starts_with("backup.cwa.") && name.ends_with(".new") && name.size() == 21) found.insert(name);
    return found;
}

// The job jobName backing source into "out/backup.cwa", held before its first file.
JobText HeldJob(const JobWorld& world, const std::string& jobName, const std::string& source) {
    JobText job = E2E::ArchiveBackup(world, source, jobName);
    E2E::PauseBeforeTheFirstFile(world, job, jobName);
    world.WriteJob(jobName + ".xml", job);
    return job;
}

// Starts jobName held, waits until it writes its temporary, and kills it:
// the name of the temporary it left, empty when there was none.
std::string KillWhileWriting(const JobWorld& world, const std::string& jobName, const std::set<std::string>& before) {
    Core::Platform::ChildProcess run = world.StartJob({jobName + ".xml"});
    std::set<std::string> now;
    const bool writing = E2E::WaitUntil([&] {
        now = Temporaries(world);
        return E2E::HeldBeforeTheFirstFile(world, jobName) && now.size() > before.size();
    });
    ::kill(run.Pid(), SIGKILL);
    run.Wait();
    if (!writing) return {};
    for (const std::string& name : now)
        if (!before.contains(name)) return name;
    return {};
}

std::string MarkOf(const std::string& path) {
    char value[256] = {};
    const ssize_t length = ::getxattr(path.c_str(), kMark, value, sizeof value);
    return length > 0 ? std::string(value, static_cast<size_t>(length)) : std::string();
}

void SetMark(const std::string& path, const std::string& value) {
    ASSERT_EQ(::setxattr(path.c_str(), kMark, value.data(), value.size(), 0), 0) << path;
}

// Whether the file system of the world's "out" folder keeps user attributes.
bool KeepsUserAttributes(const JobWorld& world) {
    const std::string probe = world.Path("out/probe");
    E2E::WriteSampleFile(probe, 1, 0);
    const bool kept = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    fs::remove(probe);
    return kept;
}

}  // namespace

TEST(ArchiveLeftover, AKilledRunsTemporaryGoesAtTheNextRunAndTheUsersLookalikesStay) {
    JobWorld world;
    const std::string source = world.Path("src");
    for (int file = 0; file < 5; ++file) E2E::WriteSampleFile(source + "/f" + std::to_string(file), 20000, file);
    HeldJob(world, "daily", source);
    const std::string left = KillWhileWriting(world, "daily", {});
    ASSERT_FALSE(left.empty()) << world.LogText("cairnstow.log");
    ASSERT_TRUE(fs::exists(world.Path("out/" + left))) << "the killed run leaves its temporary";
    if (!KeepsUserAttributes(world)) GTEST_SKIP() << "the scratch folder's file system keeps no user attributes";
    const std::string mark = MarkOf(world.Path("out/" + left));
    EXPECT_FALSE(mark.empty()) << "a temporary is marked while written";

    // The user's own files of a like form, marked as the killed run's is
    // (but the one named unmarked): none of them is a temporary of this archive.
    const std::set<std::string> lookalikes{"backup.cwa.Unmark.new", "other.cwa.Xy12Zw.new", "backup.cwa.Xy12Z.new",
                                           "backup.cwa.Xy12Zw.bak"};
    for (const std::string& name : lookalikes) {
        E2E::WriteSampleFile(world.Path("out/" + name), 100, 1);
        if (name != "backup.cwa.Unmark.new") SetMark(world.Path("out/" + name), mark.empty() ? "1" : mark);
    }

    world.WriteJob("daily.xml", E2E::ArchiveBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    std::set<std::string> expected = lookalikes;
    expected.insert("backup.cwa");
    EXPECT_EQ(OutNames(world), expected);
}

TEST(ArchiveLeftover, ATemporaryThatALiveRunWritesStaysWhileAKilledRunsGoes) {
    JobWorld world;
    const std::string source = world.Path("src");
    for (int file = 0; file < 5; ++file) E2E::WriteSampleFile(source + "/f" + std::to_string(file), 20000, file);
    HeldJob(world, "alpha", source);
    const std::string dead = KillWhileWriting(world, "alpha", {});
    ASSERT_FALSE(dead.empty()) << world.LogText("cairnstow.log");
    if (!KeepsUserAttributes(world)) GTEST_SKIP() << "the scratch folder's file system keeps no user attributes";

    // alpha again, held while it writes; beta, on a job lock of its own, runs through.
    Core::Platform::ChildProcess alpha = world.StartJobWithItsOwnLock("alpha");
    std::string live;
    const bool held = E2E::WaitUntil([&] {
        for (const std::string& name : Temporaries(world))
            if (name != dead) live = name;
        return E2E::HeldBeforeTheFirstFile(world, "alpha") && !live.empty();
    });
    world.WriteJob("beta.xml", E2E::ArchiveBackup(world, source, "beta"));
    const int beta = held ? world.RunJob({"beta.xml"}) : -1;
    const std::set<std::string> afterBeta = OutNames(world);
    world.WriteSideFile("alpha.action", "Action=Continue\r\n");
    if (!alpha.WaitFor(60000)) ::kill(alpha.Pid(), SIGKILL);
    alpha.Wait();
    ASSERT_TRUE(held) << world.LogText("cairnstow.log");
    ASSERT_EQ(beta, 0) << world.LogText("cairnstow.log");

    EXPECT_EQ(afterBeta, (std::set<std::string>{"backup.cwa", live})) << "the killed run's goes, the live run's stays";
    // alpha finds beta's archive where it found none: it fails and drops its own.
    EXPECT_EQ(alpha.ExitCode(), 1) << world.LogText("cairnstow.log");
    EXPECT_EQ(OutNames(world), std::set<std::string>{"backup.cwa"});
}
