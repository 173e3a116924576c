// The start-up of the staged program up to the point where it hands over to
// a plug-in, in a program folder that holds none.
#include "ProgramRun.h"

#include "Platform/NamedLock.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using CoreTest::ReadFile;
using CoreTest::WriteFile;
using MainTest::ProgramWorld;

std::string Lines(int first, int count, const char* end) {
    std::string text;
    for (int n = first; n < first + count; ++n) text += std::to_string(n) + end;
    return text;
}

// Settings of the data folder's own, written before the first run.
void WriteSettings(const ProgramWorld& world, const std::string& lines) {
    fs::create_directories(world.DataFolder());
    WriteFile(world.DataFolder() + "/cairnstow.ini", lines);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(MainStartupTest, TestSwitchEndsBeforeAnythingIsWritten) {
    const ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    const MainTest::ProgramResult run = world.Run("cwmain", {"--test", "daily.xml"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(world.Root() + "/registry"));
    EXPECT_TRUE(fs::is_empty(world.Root() + "/common"));
}

TEST(MainStartupTest, NoRunMarkerEndsBeforeTheLogsAndFolders) {
    const ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    WriteFile(world.ProgramFolder() + "norun.dat", "");
    fs::create_directories(world.DataFolder());
    WriteFile(world.DataFolder() + "/x.log", Lines(0, 5001, "\n"));

    const MainTest::ProgramResult run = world.Run("cwjob", {"daily.xml"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(world.DataFolder() + "/x.log"), Lines(0, 5001, "\n"));
    EXPECT_FALSE(fs::exists(world.DataFolder() + "/jobs"));
    EXPECT_FALSE(fs::exists(world.DataFolder() + "/temp"));
}

// The steps before the hand-over, seen after a run that finds no engine.
class StartupStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(world.DataFolder() + "/temp/sub");
        WriteFile(world.DataFolder() + "/x.log", Lines(0, 5001, "\n"));
        WriteFile(world.DataFolder() + "/temp/read-only", "x");
        ::chmod((world.DataFolder() + "/temp/read-only").c_str(), 0400);
        WriteFile(world.DataFolder() + "/temp/sub/file", "x");
        run = world.Run("cwjob", {"missing.xml"});
    }
    const ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    MainTest::ProgramResult run;
};

TEST_F(StartupStepsTest, TrimsTheLogsToTheirLastLines) {
    EXPECT_EQ(ReadFile(world.DataFolder() + "/x.log"), Lines(1, 5000, "\r\n"));
}

TEST_F(StartupStepsTest, EmptiesTheTemporaryFolder) {
    EXPECT_TRUE(fs::is_directory(world.DataFolder() + "/temp"));
    EXPECT_TRUE(fs::is_empty(world.DataFolder() + "/temp"));
}

TEST_F(StartupStepsTest, MakesTheJobFolderForItsUserAlone) {
    struct stat info {};
    ASSERT_EQ(::stat((world.DataFolder() + "/jobs").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, ::geteuid() == 0 ? 02770u : 0700u);
}

TEST_F(StartupStepsTest, RecordsTheStartOfJobModeButNoStop) {
    const std::string log = ReadFile(world.DataFolder() + "/cairnstow.log");
    EXPECT_TRUE(Contains(log, ",,GENERAL STATUS(250): Started Cairnstow Job\r\n")) << log;
    EXPECT_FALSE(Contains(log, "Stopped Cairnstow")) << log;
}

// A start that cannot hand over: the status, and the line in errors.log and
// on standard error.
struct FailedStart {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    const char* line;
};

void PrintTo(const FailedStart& item, std::ostream* out) { *out << item.name; }

class FailedStartTest : public ::testing::TestWithParam<FailedStart> {};

TEST_P(FailedStartTest, EndsWithTheStartupStatusAndSaysWhy) {
    ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    world.SetEnvironment("QT_QPA_PLATFORM", "offscreen");
    const MainTest::ProgramResult run = world.Run(GetParam().program, GetParam().arguments);

    EXPECT_EQ(run.status, 255) << run.err;
    const std::string errors = ReadFile(world.DataFolder() + "/errors.log");
    EXPECT_TRUE(Contains(errors, GetParam().line)) << errors;
    EXPECT_TRUE(Contains(run.err, GetParam().line)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Starts, FailedStartTest,
    ::testing::Values(FailedStart{"JobWithoutEngine", "cwjob", {"daily.xml"},
                                  "22663305,54058755,Unable to find Backup Module"},
                      FailedStart{"EditorWithoutFrame", "cwmain", {}, "22663305,35831277,Unable to find GUI Module"}),
    [](const ::testing::TestParamInfo<FailedStart>& info) { return std::string(info.param.name); });

TEST(MainStartupTest, SecondEditorIsRefused) {
    ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    world.SetEnvironment("QT_QPA_PLATFORM", "offscreen");
    CoreTest::ScopedEnvironment locks("CAIRNSTOW_LOCK_DIR", (world.Root() + "/locks").c_str());
    Core::Platform::NamedLock editor("Global\\Cairnstow GUI Process");
    ASSERT_TRUE(editor.TryAcquire());

    const MainTest::ProgramResult run = world.Run("cwmain", {});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "An instance of Cairnstow is already running on this system.")) << run.err;
    EXPECT_FALSE(Contains(ReadFile(world.DataFolder() + "/cairnstow.log"), "Started Cairnstow GUI"));
}

TEST(MainStartupTest, TemporaryFolderThatHoldsTheDataIsNotEmptied) {
    const ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    const std::string data = world.DataFolder();
    WriteSettings(world, "log_dir=" + data + "\r\njob_dir=" + data + "/jobs\r\ntemp_dir=" + world.Root() + "\r\n");
    fs::create_directories(data + "/jobs");
    WriteFile(data + "/jobs/daily.xml", "<job/>");

    world.Run("cwjob", {"daily.xml"});

    EXPECT_EQ(ReadFile(data + "/jobs/daily.xml"), "<job/>");
    EXPECT_TRUE(Contains(ReadFile(data + "/errors.log"), "99282781,Delete refused for " + world.Root()));
}

}  // namespace
