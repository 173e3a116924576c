// Folders without files survive a backup and a restore: in a plain-copy
// target, and in an encrypted archive whose verify run still passes.
#include "JobWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

// A source with one file, an empty folder, a folder holding only an empty
// folder, and a folder beside a file.
std::string MakeSourceWithEmptyFolders(const JobWorld& world) {
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/kept/a.txt", 1000, 1);
    fs::create_directories(source + "/empty");
    fs::create_directories(source + "/outer/inner empty");
    fs::create_directories(source + "/kept/also empty");
    return source;
}

// Whether the copy below root holds source's empty folders, empty, and its file.
void ExpectEmptyFoldersBelow(const std::string& root, const std::string& source) {
    for (const char* folder : {"/empty", "/outer/inner empty", "/kept/also empty"}) {
        EXPECT_TRUE(fs::is_directory(root + source + folder)) << folder;
        EXPECT_TRUE(fs::is_directory(root + source + folder) && fs::is_empty(root + source + folder)) << folder;
    }
    std::string why;
    EXPECT_TRUE(E2E::SameTree(source, root + source, why)) << why;
}

}  // namespace

TEST(EmptyFolderJobRun, PlainCopyKeepsEmptyFolders) {
    JobWorld world;
    const std::string source = MakeSourceWithEmptyFolders(world);
    world.WriteJob("daily.xml", E2E::PlainBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    ExpectEmptyFoldersBelow(world.Path("out"), source);
}

TEST(EmptyFolderJobRun, ArchiveBackupVerifyAndRestoreBringEmptyFoldersBack) {
    JobWorld world;
    const std::string source = MakeSourceWithEmptyFolders(world);
    JobText backup = E2E::ArchiveBackup(world, source);
    backup.Set("Settings/Backup/VerifyType", "Secure");
    world.WriteJob("daily.xml", backup);
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    ASSERT_TRUE(E2E::WaitUntil([&] {
        return world.LogLine("cairnstow.log", "STATUS(286): Verify Completed") >= 0 ||
               world.LogLine("cairnstow.log", "STATUS(386): Verify Failed") >= 0;
    })) << world.LogText("cairnstow.log");
    ASSERT_TRUE(world.WaitForJobsToEnd());
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(286): Verify Completed"), 0) << world.LogText("cairnstow.log");

    JobText restore = E2E::RestoreFrom(world, "cwa://" + world.Path("out") + "/backup.cwa", "Alternate Location");
    restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    world.WriteJob("_restore_daily.xml", restore);
    ASSERT_EQ(world.RunJob({"_restore_daily.xml"}), 0) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", ",_restore_daily,RESTORE STATUS(282): Restore Completed"), 0);
    EXPECT_LT(world.LogLine("cairnstow.log", "WARNING(500)"), 0) << world.LogText("cairnstow.log");
    ExpectEmptyFoldersBelow(world.Path("rest"), source);
}
