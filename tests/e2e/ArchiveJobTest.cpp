// Two roads of the archive through the staged job program: a backup whose
// sources nest (a folder and a folder inside it) takes each file once and
// completes as the same job into a plain copy does, also over its earlier
// backup; and a restore by the rule "Older" from an archive, which keeps no
// times, replaces exactly the files that are not the backed-up ones.
#include "JobWorld.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

using E2E::CountIn;

// A restore of the whole archive at archive into the world's "rest", each
// source below it at its full path, by the replace rule replace.
JobText RestoreWhole(const JobWorld& world, const std::string& archive, const std::string& replace) {
    JobText restore("_restore");
    restore.Set("From", "cwa://" + archive);
    restore.Include("cwa://" + archive);
    restore.Set("Targets/001/Location", "file://" + world.Path("rest"));
    restore.Set("Targets/001/TargetType", "Alternate Location");
    restore.Set("Targets/001/Replace", replace);
    restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    return restore;
}

void WriteWithTime(const std::string& path, const std::string& content, time_t seconds) {
    fs::create_directories(fs::path(path).parent_path());
    CoreTest::WriteFile(path, content);
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

time_t ModifiedAt(const std::string& path) {
    struct stat state {};
    return ::stat(path.c_str(), &state) == 0 ? state.st_mtim.tv_sec : -1;
}

constexpr time_t k2001 = 978307200;
constexpr time_t k2030 = 1893456000;

}  // namespace

TEST(ArchiveJob, NestedSourcesTakeEachFileOnceAndCompleteAsIntoAPlainCopy) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    E2E::WriteSampleFile(source + "/inner/b.bin", 90000, 2);
    E2E::WriteSampleFile(source + "/inner/deep/c.txt", 3000, 3);
    fs::copy(source, world.Path("pristine"), fs::copy_options::recursive);

    for (const bool archive : {true, false}) {
        SCOPED_TRACE(archive ? "into an archive" : "into a plain copy");
        fs::remove_all(world.Path("out"));
        fs::remove_all(world.Path("rest"));
        JobText job = archive ? E2E::ArchiveBackup(world, source) : E2E::PlainBackup(world, source);
        job.Include(source + "/inner");
        world.WriteJob("daily.xml", job);
        // A first run, then one over the earlier backup.
        for (int run = 1; run <= 2; ++run) {
            const size_t before = world.LogText("cairnstow.log").size();
            EXPECT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log").substr(before);
            const std::string log = world.LogText("cairnstow.log").substr(before);
            EXPECT_EQ(CountIn(log, "WARNING("), 0) << log;
            // A plain copy's second run copies nothing unchanged.
            const char* files = archive || run == 1 ? "Files: 3  Time: " : "Files: 0  Time: ";
            EXPECT_EQ(CountIn(log, files), 1) << "each file once: " << log;
        }
        if (archive) {
            world.WriteJob("_restore.xml", RestoreWhole(world, world.Path("out/backup.cwa"), "All"));
            EXPECT_EQ(world.RunJob({"_restore.xml"}), 0) << world.LogText("cairnstow.log");
            std::string why;
            EXPECT_TRUE(E2E::SameTree(world.Path("pristine"), world.Path("rest") + source, why)) << why;
        } else {
            std::string why;
            EXPECT_TRUE(E2E::SameTree(world.Path("pristine"), world.Path("out") + source, why)) << why;
        }
    }
}

TEST(ArchiveJob, AnOlderRestoreFromAnArchiveReplacesWhatIsNotTheBackedUpFile) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    E2E::WriteSampleFile(source + "/same.txt", 500, 2);
    E2E::WriteSampleFile(source + "/sub/c.bin", 70000, 3);
    E2E::WriteSampleFile(source + "/sub/new.txt", 10, 4);
    fs::copy(source, world.Path("pristine"), fs::copy_options::recursive);
    world.WriteJob("daily.xml", E2E::ArchiveBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");

    // What the restore folder holds: an empty file of 2001, the very file
    // backed up (dated 2001), and a file of the same size with other bytes
    // dated 2030, newer than any backup.
    const std::string rest = world.Path("rest") + source;
    WriteWithTime(rest + "/a.txt", "", k2001);
    WriteWithTime(rest + "/same.txt", CoreTest::ReadFile(source + "/same.txt"), k2001);
    std::string otherBytes = CoreTest::ReadFile(source + "/sub/c.bin");
    otherBytes[35000] ^= 0x20;
    WriteWithTime(rest + "/sub/c.bin", otherBytes, k2030);

    const size_t before = world.LogText("cairnstow.log").size();
    world.WriteJob("_restore.xml", RestoreWhole(world, world.Path("out/backup.cwa"), "Older"));
    EXPECT_EQ(world.RunJob({"_restore.xml"}), 0) << world.LogText("cairnstow.log").substr(before);
    const std::string log = world.LogText("cairnstow.log").substr(before);
    EXPECT_EQ(CountIn(log, "WARNING("), 0) << log;
    EXPECT_EQ(CountIn(log, "RESTORE STATUS(282): Restore Completed"), 1) << log;
    std::string why;
    EXPECT_TRUE(E2E::SameTree(world.Path("pristine"), rest, why)) << why;
    EXPECT_EQ(ModifiedAt(rest + "/same.txt"), k2001) << "the backed-up file itself is not written again";
}
