// One road through the whole editor as a person walks it: the real cwmain
// with the real plug-ins on an X server of the test's own, in a world of its
// own, creates a job, ticks a folder, sets a target, saves, runs the backup to
// "Done", then opens that backup, ticks one sub-folder the person lost and
// restores it to its original place; the folder's bytes are compared with
// what was backed up. A second road renames a job and leaves through File >
// Exit. Both start from an empty world, as a fresh install leaves it. The
// roads are walked inside the editor by the plug-in "PTestRoad.so"
// (RoadDriver.cpp), which reports each step.
#include "JobWorld.h"
#include "StagedEditor.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new E2E::EditorScreen);

// The person's folder: five files, 423 700 bytes, the summary's "414 KB".
void WriteSampleSource(const std::string& src) {
    E2E::WriteSampleFile(src + "/docs/report.txt", 3000, 1);
    E2E::WriteSampleFile(src + "/docs/plans/house plan.bin", 300000, 2);
    E2E::WriteSampleFile(src + "/docs/plans/empty", 0, 3);
    E2E::WriteSampleFile(src + "/photos/beach.jpg", 120000, 4);
    E2E::WriteSampleFile(src + "/list.txt", 700, 5);
}

// An empty world, as a fresh install leaves it: no settings, job or
// template of the test's own; the first start makes what the editor needs.
// The editor runs on the test's X server.
struct EmptyWorld : E2E::EditorWorld {
    EmptyWorld() {
        std::error_code error;
        fs::remove(world.DataDir() + "/cairnstow.ini", error);
    }
    // Where a first start puts the logs and the jobs.
    std::string Log(const std::string& name) const { return CoreTest::ReadFile(world.DataDir() + "/" + name); }
    std::string Jobs() const { return world.DataDir() + "/jobs"; }

    // Runs the editor of a program folder of the world's own, with the road's
    // plug-in among the pages, along the road walk; answers the road's report.
    std::string Walk(const std::string& walk) const {
        const std::string program = E2E::MakeEditorFolder(world, "tests/road/PTestRoad.so");
        const std::string report = world.Path("road-" + walk + ".report");
        ::setenv("CW_ROAD_REPORT", report.c_str(), 1);
        ::setenv("CW_ROAD_WALK", walk.c_str(), 1);
        ::setenv("CW_ROAD_SHOTS", CW_SCREENSHOT_DIR, 1);
        EXPECT_EQ(E2E::RunEditor(world, program, {}, 600000), 0);
        for (const char* name : {"CW_ROAD_REPORT", "CW_ROAD_WALK", "CW_ROAD_SHOTS", "CW_ROAD_PARENT", "CW_ROAD_OUT"})
            ::unsetenv(name);
        return CoreTest::ReadFile(report);
    }
};

TEST(Screen, APersonBacksUpAFolderAndRestoresOneSubFolderToItsOriginalPlace) {
    if (std::getenv("CW_TEST_SCREEN") == nullptr) GTEST_SKIP() << "shows the editor on an X server of its own";
    const EmptyWorld empty;
    const E2E::JobWorld& world = empty.world;

    const CoreTest::TempFolder parent(E2E::PlaceBesideTheBuild());
    const std::string src = parent.Path() + "/src";
    WriteSampleSource(src);
    const std::string expected = world.Path("expected");
    fs::copy(src, expected, fs::copy_options::recursive);
    fs::create_directories(world.Path("out"));
    ::setenv("CW_ROAD_PARENT", parent.Path().c_str(), 1);
    ::setenv("CW_ROAD_OUT", world.Path("out").c_str(), 1);

    const std::string steps = empty.Walk("");
    ASSERT_NE(steps.find("done\n"), std::string::npos)
        << steps << "\nerrors.log:\n" << empty.Log("errors.log") << "\nbackup.log:\n" << empty.Log("backup.log");
    ASSERT_TRUE(world.WaitForJobsToEnd());

    // The lost folder is back as it was, and nothing else changed.
    std::string why;
    EXPECT_TRUE(E2E::SameTree(expected, src, why)) << why << "\n" << empty.Log("backup.log");
    // The job file holds the estimate of what it backs up: 423 700 bytes in
    // five files and four folders.
    const std::string job = CoreTest::ReadFile(empty.Jobs() + "/Road Trip.xml");
    EXPECT_NE(job.find("<node name=\"Size\" value=\"414 KB\"/>"), std::string::npos) << job;
    EXPECT_NE(job.find("<node name=\"Files\" value=\"5\"/>"), std::string::npos) << job;
    // Naming the new job is no deletion that failed.
    EXPECT_EQ(empty.Log("errors.log").find("Unable to delete job"), std::string::npos) << empty.Log("errors.log");
}

// A new job whose name edit the person leaves without typing: the list
// hears no end of the edit, yet the summary follows the ticked folder.
TEST(Screen, ANewJobLeftWithItsNameOpenStillGetsItsSizeEstimate) {
    if (std::getenv("CW_TEST_SCREEN") == nullptr) GTEST_SKIP() << "shows the editor on an X server of its own";
    const EmptyWorld empty;
    const CoreTest::TempFolder parent(E2E::PlaceBesideTheBuild());
    WriteSampleSource(parent.Path() + "/src");
    ::setenv("CW_ROAD_PARENT", parent.Path().c_str(), 1);

    const std::string steps = empty.Walk("unnamed");
    EXPECT_NE(steps.find("done\n"), std::string::npos) << steps << "\nerrors.log:\n" << empty.Log("errors.log");
}

// A job whose target location is empty, renamed with F2, then File > Exit:
// the close's save writes it under its new name and the old file goes, with
// nothing in errors.log.
TEST(Screen, ARenameIsSavedByTheExitAlsoWithoutATargetLocation) {
    if (std::getenv("CW_TEST_SCREEN") == nullptr) GTEST_SKIP() << "shows the editor on an X server of its own";
    const EmptyWorld empty;
    fs::create_directories(empty.Jobs());
    E2E::JobText old("Old");
    old.Set("Settings/Backup/BackupType", "Normal");
    old.Set("Targets/001/Location", "");
    old.Set("Targets/001/File", "Old.cwa");
    old.Set("Targets/001/Format", "cwa");
    CoreTest::WriteFile(empty.Jobs() + "/Old.xml", old.Text());
    ::chmod((empty.Jobs() + "/Old.xml").c_str(), 0600);

    const std::string steps = empty.Walk("rename-exit");
    ASSERT_NE(steps.find("done\n"), std::string::npos) << steps << "\nerrors.log:\n" << empty.Log("errors.log");

    EXPECT_TRUE(fs::exists(empty.Jobs() + "/Renamed.xml"));
    EXPECT_FALSE(fs::exists(empty.Jobs() + "/Old.xml"));
    EXPECT_NE(CoreTest::ReadFile(empty.Jobs() + "/Renamed.xml").find("<node name=\"Renamed\">"), std::string::npos);
    EXPECT_EQ(empty.Log("errors.log").find("Unable to delete job"), std::string::npos) << empty.Log("errors.log");
}

}  // namespace
