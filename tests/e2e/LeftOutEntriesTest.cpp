// A backup names every entry of its selection that it leaves out, and a
// script sees from the exit status that it did; a link to a file is still
// backed up as the file's contents.
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using E2E::JobWorld;

TEST(LeftOutEntries, EachIsAWarningAndTheRunExitsTwo) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    E2E::WriteSampleFile(world.Path("elsewhere/rgb.txt"), 500, 2);
    E2E::WriteSampleFile(source + "/back\\slash.txt", 10, 3);
    E2E::WriteSampleFile(source + "/sibling-of-nothing/keep.txt", 10, 4);
    fs::create_symlink(world.Path("elsewhere/rgb.txt"), source + "/rgb.txt");
    fs::create_directory_symlink(world.Path("elsewhere"), source + "/folder-link");
    fs::create_symlink(world.Path("gone"), source + "/dangling");
    ::mkfifo((source + "/pipe").c_str(), 0600);
    // Left out beside the selection, not in it: no warning.
    fs::create_symlink(world.Path("gone"), world.Path("dangling-beside"));
    world.WriteJob("daily.xml", E2E::PlainBackup(world, source));

    EXPECT_EQ(world.RunJob({"daily.xml"}), 2) << world.LogText("cairnstow.log");
    for (const std::string& entry :
         {"a link to a folder: " + source + "/folder-link", "a dangling link: " + source + "/dangling",
          "a name with a backslash: " + source + "/back\\\\slash.txt", "not a file or folder: " + source + "/pipe"})
        EXPECT_GE(world.LogLine("cairnstow.log", "WARNING(500): Left out, " + entry), 0)
            << entry << "\n" << world.LogText("cairnstow.log");
    EXPECT_LT(world.LogLine("cairnstow.log", "dangling-beside"), 0);
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(266): Backup Completed"), 0);
    const std::string copy = world.Path("out") + source;
    EXPECT_FALSE(fs::is_symlink(copy + "/rgb.txt"));
    EXPECT_EQ(CoreTest::ReadFile(copy + "/rgb.txt"), CoreTest::ReadFile(world.Path("elsewhere/rgb.txt")));
    EXPECT_EQ(CoreTest::ReadFile(copy + "/sibling-of-nothing/keep.txt"),
              CoreTest::ReadFile(source + "/sibling-of-nothing/keep.txt"));
}
