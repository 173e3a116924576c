// The editor's screens as a person meets them: the staged cwmain with the
// real plug-ins on an X server of the test's own, in a world of its own and a
// process namespace of its own. The checks run inside the editor, through the
// plug-in "PTestScreenFaults.so" (ScreenFaultsDriver.cpp), which takes a
// screenshot for each and reads what it checks from it; this side reads its
// report.
#include "JobWorld.h"
#include "Platform/System.h"
#include "StagedEditor.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new E2E::EditorScreen);

// A program folder of the world's own with the checks' plug-in among the
// pages, and colours of the test's own in place of the shipped "colors.ini".
std::string MakeProgramFolder(const E2E::JobWorld& world, const std::string& colours) {
    const std::string program =
        E2E::MakeEditorFolder(world, "tests/screen-faults/PTestScreenFaults.so", {"colors.ini"});
    CoreTest::WriteFile(program + "colors.ini",
                        CoreTest::ReadFile(Core::Platform::ExecutableFolder() + "colors.ini") + colours);
    return program;
}

// Runs the editor with arguments until its checks close it; the report's
// lines, then "exit <status>".
std::vector<std::string> RunEditor(const E2E::JobWorld& world, const std::string& route,
                                   const std::vector<std::string>& arguments, const std::string& colours = "") {
    const std::string data = world.DataDir();
    // The world's folders first: the first line of a setting is the one read.
    CoreTest::WriteFile(data + "/cairnstow.ini", CoreTest::ReadFile(data + "/cairnstow.ini") + "gui/show_welcome=0\r\n" +
                                                     CoreTest::ReadFile(Core::Platform::ExecutableFolder() + "cairnstow.ini"));
    const std::string program = MakeProgramFolder(world, colours);
    const std::string report = world.Path("screen.report");
    ::setenv("CW_SCREEN_REPORT", report.c_str(), 1);
    ::setenv("CW_SCREEN_ROUTE", route.c_str(), 1);
    ::setenv("CW_SCREEN_SHOTS", CW_SCREENSHOT_DIR, 1);
    const int exitCode = E2E::RunEditor(world, program, arguments, 300000);
    for (const char* name : {"CW_SCREEN_REPORT", "CW_SCREEN_ROUTE", "CW_SCREEN_SHOTS", "CW_SCREEN_PLACE"}) ::unsetenv(name);
    std::vector<std::string> lines;
    std::istringstream text(CoreTest::ReadFile(report));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    lines.push_back("exit " + std::to_string(exitCode));
    return lines;
}

// Every check named holds, the walk ended and the core heard the close.
void ExpectAllHold(const std::vector<std::string>& lines, const std::vector<std::string>& checks,
                   const E2E::JobWorld& world) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    for (const std::string& check : checks)
        EXPECT_NE(all.find("ok " + check + "\n"), std::string::npos) << all << "errors.log:\n" << world.LogText("errors.log");
    EXPECT_NE(all.find("done\n"), std::string::npos) << all;
    EXPECT_NE(all.find("closing told\n"), std::string::npos) << "the close never reached the core:\n" << all;
    // An orderly end, not the close watcher's.
    EXPECT_NE(all.find("exit 0\n"), std::string::npos) << all << "errors.log:\n" << world.LogText("errors.log");
}

TEST(StagedScreen, StartedForItsStatusPageTheEditorNamesTheTabsAroundIt) {
    if (std::getenv("CW_TEST_SCREEN") == nullptr) GTEST_SKIP() << "shows the editor on an X server of its own";
    const E2E::EditorWorld editor;
    const E2E::JobWorld& world = editor.world;
    ExpectAllHold(RunEditor(world, "status", {"--status"}), {"editor", "status-link", "status-actions"}, world);
}

TEST(StagedScreen, TheEditorsPagesShowTheirWholeTextsColumnsIconsAndColours) {
    if (std::getenv("CW_TEST_SCREEN") == nullptr) GTEST_SKIP() << "shows the editor on an X server of its own";
    const E2E::EditorWorld editor;
    const E2E::JobWorld& world = editor.world;
    // A job that has run, with three rules that never run, as a job file
    // holds them.
    E2E::JobText job("Nightly");
    job.Set("Size", "338 MB");
    job.Set("LastRun", "2026-12-16 17:45:12");
    for (const char* rule : {"001", "002", "003"}) {
        job.Set(std::string("Schedule/") + rule + "/Type", "Never");
        job.Set(std::string("Schedule/") + rule + "/StartTime", "22:00");
    }
    const CoreTest::TempFolder place(E2E::PlaceBesideTheBuild());
    // A saved search, which the source tree shows below "Search Results".
    std::string location = place.Path();
    for (size_t at = location.find('/'); at != std::string::npos; at = location.find('/', at)) location.replace(at, 1, ";41;");
    job.IncludeLevels({"search://", ";0se;*.txt;e28;" + location + ";a15;"});
    world.WriteJob("Nightly.xml", job);
    fs::create_directories(place.Path() + "/first/inner");
    fs::create_directories(place.Path() + "/second");
    ::setenv("CW_SCREEN_PLACE", place.Path().c_str(), 1);
    const std::string colours = "SideBar = 200,220,240\nSideBar/pg/Help/HoverColor = 120,40,40\n";
    ExpectAllHold(RunEditor(world, "editor", {}, colours),
                  {"editor", "jobs-columns", "sort-direction", "side-bar-colours", "files-columns",
                   "files-refresh", "root-icons", "target-type", "message-box", "schedule-rules", "menu"},
                  world);
}

}  // namespace
