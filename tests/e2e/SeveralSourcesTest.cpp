// A job of several sources of which one is not there (an unplugged drive):
// the staged job program names the missing one in one ERROR line, backs up
// the others whole, and fails.
#include "JobWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

// One combination of source order and target format; name becomes the last part of the test's
// name.
struct SourcesCase {
    const char* name;
    bool missingFirst;  // the missing source comes before the one that is there
    bool archive;       // into a "cwa" archive (restored to be compared), else a plain copy
};

class SeveralSources : public testing::TestWithParam<SourcesCase> {};

// Counts lines, not occurrences: a line that holds part twice still adds one.
int Count(const std::vector<std::string>& lines, const std::string& part) {
    int count = 0;
    for (const std::string& line : lines) count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

TEST_P(SeveralSources, AMissingSourceIsNamedAndTheOthersAreBackedUpWhole) {
    JobWorld world;
    const std::string source = world.Path("src");
    // Spreads twelve files over three folders, so dir0 gets f0, f3, f6 and f9. Sizes run from 3000
    // to 3011 and each file has its own last argument i, which helps the tree comparison notice
    // files that were swapped.
    for (int i = 0; i < 12; ++i)
        E2E::WriteSampleFile(source + "/dir" + std::to_string(i % 3) + "/f" + std::to_string(i), 3000 + i, i);
    // Nothing is ever written below "stick" in this test, so the path does not exist when the job
    // runs.
    const std::string unplugged = world.Path("stick/data");

    JobText job("daily");
    job.Set("Targets/001/Location", "file://" + world.Path("out"));
    if (GetParam().archive) {
        job.Set("Targets/001/File", "backup.cwa");
        job.Set("Targets/001/Format", "cwa");
        job.Set("Settings/Compression/CompressionLevel", "Normal");
        job.Set("Settings/Security/SecurityLevel", "None");
    } else {
        job.Set("Targets/001/Format", "NATIVE");
    }
    // Exactly one of the two conditions holds, so the missing source is included once, either
    // before or after the real one.
    if (GetParam().missingFirst) job.Include(unplugged);
    job.Include(source);
    if (!GetParam().missingFirst) job.Include(unplugged);
    world.WriteJob("daily.xml", job);

    // The exit status is 1 although the other source is copied; the counts below also demand that
    // the failure is logged once and never together with a completion.
    EXPECT_EQ(world.RunJob({"daily.xml"}), 1) << world.LogText("cairnstow.log");
    const std::vector<std::string> log = world.Log("cairnstow.log");
    EXPECT_EQ(Count(log, " ERROR("), 1) << world.LogText("cairnstow.log");
    EXPECT_EQ(Count(log, "Unable to open source: " + unplugged), 1) << world.LogText("cairnstow.log");
    EXPECT_EQ(Count(log, "Backup Failed"), 1) << world.LogText("cairnstow.log");
    EXPECT_EQ(Count(log, "Backup Completed"), 0);
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Failed");

    // The backup keeps the source's full path below the target, so the two are simply joined:
    // /w/out and /w/src give /w/out/w/src.
    std::string backedUp = world.Path("out") + source;
    if (GetParam().archive) {
        // An archive can't be compared directly, so it is unpacked below "rest" first. No password
        // is set because the backup used security level "None".
        world.WriteJob("_restore_daily.xml",
                       E2E::RestoreFrom(world, "cwa://" + world.Path("out/backup.cwa"), "Alternate Location"));
        ASSERT_EQ(world.RunJob({"_restore_daily.xml"}), 0) << world.LogText("cairnstow.log");
        backedUp = world.Path("rest") + source;
    }
    std::string why;
    EXPECT_TRUE(E2E::SameTree(source, backedUp, why)) << why;
}

// With its only source unplugged, a run backs nothing up: the archive of the
// run before stays in place, whole.
TEST(SeveralSourcesAllMissing, TheEarlierArchiveStaysWhole) {
    JobWorld world;
    const std::string source = world.Path("stick/data");
    for (int i = 0; i < 6; ++i) E2E::WriteSampleFile(source + "/f" + std::to_string(i), 5000 + i, i);
    world.WriteJob("daily.xml", E2E::ArchiveBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    // Taken before the failing run, as the size to compare with afterwards.
    const auto archiveSize = fs::file_size(world.Path("out/backup.cwa"));

    // Renaming the parent folder makes the source path vanish while its files survive for the
    // comparison at the end.
    fs::rename(world.Path("stick"), world.Path("stick.away"));
    EXPECT_EQ(world.RunJob({"daily.xml"}), 1) << world.LogText("cairnstow.log");
    EXPECT_EQ(fs::file_size(world.Path("out/backup.cwa")), archiveSize);
    // The source has to be back in place before SameTree reads it. An equal size alone would not
    // show that the archive is intact; restoring it and comparing the trees does.
    fs::rename(world.Path("stick.away"), world.Path("stick"));

    world.WriteJob("_restore_daily.xml",
                   E2E::RestoreFrom(world, "cwa://" + world.Path("out/backup.cwa"), "Alternate Location")
                       .Set("Settings/Security/Password", E2E::kArchivePassword));
    ASSERT_EQ(world.RunJob({"_restore_daily.xml"}), 0) << world.LogText("cairnstow.log");
    std::string why;
    EXPECT_TRUE(E2E::SameTree(source, world.Path("rest") + source, why)) << why;
    std::vector<std::string> left;
    // Lists the whole target folder, so that anything the failed run left beside the archive fails
    // the test too.
    for (const fs::directory_entry& entry : fs::directory_iterator(world.Path("out")))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"backup.cwa"});
}

// GoogleTest accepts only unique names of letters, digits and underscores here, so a new case
// needs such a name.
INSTANTIATE_TEST_SUITE_P(Orders, SeveralSources,
                         testing::Values(SourcesCase{"MissingFirst", true, false},
                                         SourcesCase{"MissingLast", false, false},
                                         SourcesCase{"MissingFirstIntoAnArchive", true, true}),
                         [](const testing::TestParamInfo<SourcesCase>& info) { return std::string(info.param.name); });

}  // namespace
