// One road through the whole editor as a person walks it: the real cwmain
// with the real plug-ins on an X server of the test's own, in a world of its
// own, creates a job, ticks a folder, sets a target, saves, runs the backup to
// "Done", then opens that backup, ticks one sub-folder the person lost and
// restores it to its original place; the folder's bytes are compared with
// what was backed up. The road itself is walked inside the editor by the
// plug-in "PTestRoad.so" (RoadDriver.cpp), which reports each step.
#include "JobWorld.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "TempFolder.h"
#include "TestScreen.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class RoadEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(TestScreen::Start()) << "no X server"; }
    void TearDown() override { TestScreen::Stop(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new RoadEnvironment);

// A program folder of the world's own: cwmain and cwjob, the staged
// libraries, data files and plug-ins, and the road's plug-in among the pages.
std::string MakeProgramFolder(const E2E::JobWorld& world) {
    const std::string staged = Core::Platform::ExecutableFolder();
    const std::string program = world.Path("program/");
    fs::create_directories(program + "UI");
    fs::copy_file(staged + "cwmain", program + "cwmain");
    fs::create_hard_link(program + "cwmain", program + "cwjob");
    for (const fs::directory_entry& entry : fs::directory_iterator(staged)) {
        const std::string name = entry.path().filename().string();
        if (name == "cwmain" || name == "cwjob" || name == "UI") continue;
        fs::create_symlink(entry.path(), program + name);
    }
    for (const fs::directory_entry& plugin : fs::directory_iterator(staged + "UI"))
        fs::create_symlink(plugin.path(), program + "UI/" + plugin.path().filename().string());
    fs::create_symlink(staged + "tests/road/PTestRoad.so", program + "UI/PTestRoad.so");
    return program;
}

TEST(Screen, APersonBacksUpAFolderAndRestoresOneSubFolderToItsOriginalPlace) {
    if (std::getenv("CW_TEST_SCREEN") == nullptr) GTEST_SKIP() << "shows the editor on an X server of its own";
    const std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    E2E::JobWorld world;  // clears DISPLAY for the job programs it runs
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);

    // Beside the build's program folder, not among the many folders of the
    // temp folder: the address search lists every folder on the way.
    const CoreTest::TempFolder parent(fs::path(Core::Platform::ExecutableFolder()).parent_path().parent_path().string());
    const std::string src = parent.Path() + "/src";
    E2E::WriteSampleFile(src + "/docs/report.txt", 3000, 1);
    E2E::WriteSampleFile(src + "/docs/plans/house plan.bin", 300000, 2);
    E2E::WriteSampleFile(src + "/docs/plans/empty", 0, 3);
    E2E::WriteSampleFile(src + "/photos/beach.jpg", 120000, 4);
    E2E::WriteSampleFile(src + "/list.txt", 700, 5);
    const std::string expected = world.Path("expected");
    fs::copy(src, expected, fs::copy_options::recursive);
    fs::create_directories(world.Path("out"));

    const std::string data = world.DataDir();
    const std::string settings = CoreTest::ReadFile(data + "/cairnstow.ini");
    // The world's folders first: the first line of a setting is the one read.
    CoreTest::WriteFile(data + "/cairnstow.ini", settings + "gui/show_welcome=0\r\n" +
                                                     CoreTest::ReadFile(Core::Platform::ExecutableFolder() + "cairnstow.ini"));
    // The template of new jobs, as an installed editor has it: the settings
    // that no page of this build edits.
    E2E::JobText templ("_default");
    templ.Set("Settings/Backup/BackupType", "Normal");
    templ.Set("Settings/Compression/CompressionLevel", "Normal");
    templ.Set("Settings/Security/SecurityLevel", "None");
    world.WriteJob("_default.xml", templ);
    const std::string program = MakeProgramFolder(world);
    const std::string report = world.Path("road.report");
    ::setenv("CW_ROAD_REPORT", report.c_str(), 1);
    ::setenv("CW_ROAD_SHOTS", CW_SCREENSHOT_DIR, 1);
    ::setenv("CW_ROAD_PARENT", parent.Path().c_str(), 1);
    ::setenv("CW_ROAD_OUT", world.Path("out").c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", Core::Platform::ExecutableFolder().c_str(), 1);

    // The status page refuses a run while any job program runs: the editor
    // sees only its own, in a process namespace of its own.
    Core::Platform::ChildProcess editor = Core::Platform::ChildProcess::Start(
        {"unshare", "--pid", "--fork", "--mount-proc", program + "cwmain"}, world.Root());
    ASSERT_GT(editor.Pid(), 0);
    if (!editor.WaitFor(600000)) {
        ::kill(editor.Pid(), SIGKILL);
        editor.Wait();
        ADD_FAILURE() << "the editor did not end";
    }
    for (const char* name : {"CW_ROAD_REPORT", "CW_ROAD_SHOTS", "CW_ROAD_PARENT", "CW_ROAD_OUT"}) ::unsetenv(name);
    const std::string steps = CoreTest::ReadFile(report);
    ASSERT_NE(steps.find("done\n"), std::string::npos)
        << steps << "\nerrors.log:\n" << world.LogText("errors.log") << "\nbackup.log:\n" << world.LogText("backup.log");
    EXPECT_EQ(editor.ExitCode(), 0);
    ASSERT_TRUE(world.WaitForJobsToEnd());

    // The lost folder is back as it was, and nothing else changed.
    std::string why;
    EXPECT_TRUE(E2E::SameTree(expected, src, why)) << why << "\n" << world.LogText("backup.log");
}

}  // namespace
