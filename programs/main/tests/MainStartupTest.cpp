// The start-up of the staged program up to the point where it hands over to
// a plug-in, in a program folder that holds none.
#include "ProgramRun.h"

#include "Platform/NamedLock.h"
#include "Platform/System.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using CoreTest::ReadFile;
using CoreTest::WriteFile;
using MainTest::ProgramWorld;

// The text is bare numbers, so Lines(1, 3, "\n") gives "1\n2\n3\n".
std::string Lines(int first, int count, const char* end) {
    std::string text;
    for (int n = first; n < first + count; ++n) text += std::to_string(n) + end;
    return text;
}

// Settings of the data folder's own, written before the first run.
void WriteSettings(const ProgramWorld& world, const std::string& lines) {
    // ProgramWorld only names the data folder and does not create it, so it has to be made before
    // the file is written.
    fs::create_directories(world.DataFolder());
    WriteFile(world.DataFolder() + "/cairnstow.ini", lines);
}

using MainTest::Contains;

TEST(MainStartupTest, TestSwitchEndsBeforeAnythingIsWritten) {
    const ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    const MainTest::ProgramResult run = world.Run("cwmain", {"--test", "daily.xml"});
    EXPECT_EQ(run.status, 0) << run.err;
    // ProgramWorld creates "common" but not "registry", so a registry folder here could only come
    // from the run.
    EXPECT_FALSE(fs::exists(world.Root() + "/registry"));
    EXPECT_TRUE(fs::is_empty(world.Root() + "/common"));
}

TEST(MainStartupTest, NoRunMarkerEndsBeforeTheLogsAndFolders) {
    const ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    WriteFile(world.ProgramFolder() + "norun.dat", "");
    fs::create_directories(world.DataFolder());
    // The log is one line longer than the 5000 that StartupStepsTest sees kept, so finding it
    // unchanged shows that the run ended before the trimming step.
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
    // Each case gets a fresh fixture, so this whole start-up runs once per case. The files must be
    // in place before the run, because the cases compare what it left of them.
    void SetUp() override {
        fs::create_directories(world.DataFolder() + "/temp/sub");
        WriteFile(world.DataFolder() + "/x.log", Lines(0, 5001, "\n"));
        // The temporary folder holds a file without write permission and a subfolder with content,
        // so emptying it takes more than deleting plain writable files.
        WriteFile(world.DataFolder() + "/temp/read-only", "x");
        ::chmod((world.DataFolder() + "/temp/read-only").c_str(), 0400);
        WriteFile(world.DataFolder() + "/temp/sub/file", "x");
        // No job of this name is created. The status is not checked here, since the cases look
        // only at what the steps before the hand-over did to the folders.
        run = world.Run("cwjob", {"missing.xml"});
    }
    const ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    MainTest::ProgramResult run;
};

TEST_F(StartupStepsTest, TrimsTheLogsToTheirLastLines) {
    EXPECT_EQ(ReadFile(world.DataFolder() + "/x.log"), Lines(1, 5000, "\r\n"));
}

TEST_F(StartupStepsTest, EmptiesTheTemporaryFolder) {
    // The folder itself must exist after the run; only its content goes.
    EXPECT_TRUE(fs::is_directory(world.DataFolder() + "/temp"));
    EXPECT_TRUE(fs::is_empty(world.DataFolder() + "/temp"));
}

TEST_F(StartupStepsTest, MakesTheJobFolderForItsUserAlone) {
    struct stat info {};
    ASSERT_EQ(::stat((world.DataFolder() + "/jobs").c_str(), &info), 0);
    // The mask keeps the set-group-ID bit in the comparison. Run as root, the folder is expected
    // to be open to its group with that bit set; for other users it is open to the owner alone.
    EXPECT_EQ(info.st_mode & 07777, ::geteuid() == 0 ? 02770u : 0700u);
}

TEST_F(StartupStepsTest, RecordsTheStartOfJobModeButNoStop) {
    const std::string log = ReadFile(world.DataFolder() + "/cairnstow.log");
    EXPECT_TRUE(Contains(log, ",,GENERAL STATUS(250): Started Cairnstow Job\r\n")) << log;
    // The hand-over fails in this program folder, so the log is expected to have a start entry
    // without a matching stop entry.
    EXPECT_FALSE(Contains(log, "Stopped Cairnstow")) << log;
}

// A start that cannot hand over: the status, and the line in errors.log and
// on standard error.
struct FailedStart {
    // It becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    // Looked for as a part of the output, so whatever precedes it on the line does not matter.
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failure would print the
// parameter as raw bytes.
void PrintTo(const FailedStart& item, std::ostream* out) { *out << item.name; }

class FailedStartTest : public ::testing::TestWithParam<FailedStart> {};

TEST_P(FailedStartTest, EndsWithTheStartupStatusAndSaysWhy) {
    ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    // ProgramWorld unsets the display variables and QT_QPA_PLATFORM. This overrides the latter, so
    // that the editor can start without a display.
    world.SetEnvironment("QT_QPA_PLATFORM", "offscreen");
    const MainTest::ProgramResult run = world.Run(GetParam().program, GetParam().arguments);

    // This differs from 126 and 127, with which the child ends when it cannot enter its start
    // folder or execute the program.
    EXPECT_EQ(run.status, 255) << run.err;
    const std::string errors = ReadFile(world.DataFolder() + "/errors.log");
    EXPECT_TRUE(Contains(errors, GetParam().line)) << errors;
    EXPECT_TRUE(Contains(run.err, GetParam().line)) << run.err;
}

// The two names of the program take different ways: cwjob misses the backup module, and cwmain
// without arguments misses the GUI module.
INSTANTIATE_TEST_SUITE_P(
    Starts, FailedStartTest,
    ::testing::Values(FailedStart{"JobWithoutEngine", "cwjob", {"daily.xml"},
                                  "22663305,54058755,Unable to find Backup Module"},
                      FailedStart{"EditorWithoutFrame", "cwmain", {}, "22663305,35831277,Unable to find GUI Module"}),
    [](const ::testing::TestParamInfo<FailedStart>& info) { return std::string(info.param.name); });

// A data folder's cairnstow.ini written before a folder setting existed (or
// edited by hand): the editor starts with the program folder's values, as a
// job run does, and keeps them.
TEST(MainStartupTest, AFolderSettingTheDataFolderLacksTakesTheShippedValue) {
    ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    world.SetEnvironment("QT_QPA_PLATFORM", "offscreen");
    // log_dir is the setting left out here; the checks below look for its effect and for its line
    // in the file.
    WriteSettings(world, "job_dir=%APPDATA%/jobs\r\ntemp_dir=%APPDATA%/temp\r\n");
    const MainTest::ProgramResult run = world.Run("cwmain", {});

    EXPECT_FALSE(Contains(run.err, "is empty")) << run.err;
    // It went on to the hand-over, and logged the missing frame in the data folder.
    EXPECT_EQ(run.status, 255) << run.err;
    EXPECT_TRUE(Contains(ReadFile(world.DataFolder() + "/errors.log"), "Unable to find GUI Module")) << run.err;
    // The value is stored with its %APPDATA% placeholder, not with the folder it stands for in
    // this run.
    EXPECT_TRUE(Contains(ReadFile(world.DataFolder() + "/cairnstow.ini"), "log_dir=%APPDATA%"));
}

TEST(MainStartupTest, SecondEditorIsRefused) {
    ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    world.SetEnvironment("QT_QPA_PLATFORM", "offscreen");
    // The lock is taken in the test process, so this process must use the same lock folder as the
    // child, which gets it from ProgramWorld. It has to be set before the lock is made. Being
    // declared first, it is also restored last, after the lock is gone.
    CoreTest::ScopedEnvironment locks("CAIRNSTOW_LOCK_DIR", (world.Root() + "/locks").c_str());
    Core::Platform::NamedLock editor("Global\\Cairnstow GUI Process");
    // The test process plays the first editor and holds the lock until the case ends, thus for the
    // whole run of the second one.
    ASSERT_TRUE(editor.TryAcquire());

    const MainTest::ProgramResult run = world.Run("cwmain", {});

    // Being refused counts as a normal end, so the message on standard error is what tells it from
    // a successful start.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "An instance of Cairnstow is already running on this system.")) << run.err;
    EXPECT_FALSE(Contains(ReadFile(world.DataFolder() + "/cairnstow.log"), "Started Cairnstow GUI"));
}

// The template of new jobs in the job folder after a start that never ran
// the install: the shipped one where there was none, the user's own kept.
struct TemplateCase {
    const char* name;
    const char* before;  // the job folder's "_default.xml" before the start; none when null
    const char* after;   // what it holds after; the shipped template when null
};

void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.name; }

// The two cases differ in whether the user already has a template, which decides if the start may
// put one there.
class FirstStartTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(FirstStartTemplate, JobFolderHoldsTheTemplateOfNewJobs) {
    const ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    const std::string shipped = ReadFile(Core::Platform::ExecutableFolder() + "DefaultJobs/_default.xml");
    // With an empty template the comparison after the run would prove nothing.
    ASSERT_FALSE(shipped.empty());
    // The test's own program folder gets no DefaultJobs from ProgramWorld, so the template is
    // added where the start looks for it.
    fs::create_directories(world.ProgramFolder() + "DefaultJobs");
    WriteFile(world.ProgramFolder() + "DefaultJobs/_default.xml", shipped);
    const std::string jobs = world.DataFolder() + "/jobs";
    if (GetParam().before != nullptr) {
        fs::create_directories(jobs);
        WriteFile(jobs + "/_default.xml", GetParam().before);
    }

    world.Run("cwjob", {"missing.xml"});

    // A null "after" selects the shipped text and is never turned into a string itself.
    EXPECT_EQ(ReadFile(jobs + "/_default.xml"), GetParam().after != nullptr ? GetParam().after : shipped);
    // The mode is checked only where the program made the file. In the other case the test wrote
    // it, so its mode says nothing about the program.
    if (GetParam().before == nullptr) {
        EXPECT_EQ(CoreTest::ModeOf(jobs + "/_default.xml"), 0600u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstStartTemplate,
                         ::testing::Values(TemplateCase{"NoneYet", nullptr, nullptr},
                                           TemplateCase{"TheUsersOwnStays", "<node name=\"_default\"/>\r\n",
                                                        "<node name=\"_default\"/>\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the shipped template holds: every setting the engine reads, at a
// plain full backup into an archive (Normal compression, no encryption, no
// verify). A job made from it and given a source and a target runs.
TEST(ShippedTemplate, JobMadeFromItBacksUp) {
    // This uses the program folder of the build, since the backup needs the engine that an empty
    // program folder lacks.
    const ProgramWorld world;
    const std::string shipped = ReadFile(Core::Platform::ExecutableFolder() + "DefaultJobs/_default.xml");
    // The settings are compared as exact text, so the order of attributes, the quotes and the
    // spacing count as well.
    for (const char* setting :
         {"<node name=\"BackupType\" value=\"Normal\"/>", "<node name=\"VerifyType\" value=\"None\"/>",
          "<node name=\"CompressionLevel\" value=\"Normal\"/>", "<node name=\"SecurityLevel\" value=\"None\"/>",
          "<node name=\"Password\"/>", "<node name=\"ResetArchiveBit\" value=\"Yes\"/>",
          "<node name=\"EraseCD\" value=\"No\"/>", "<node name=\"Exclude\"/>",
          "<node name=\"ExecBeforeBackup\"/>", "<node name=\"ExecAfterBackup\"/>"})
        EXPECT_TRUE(Contains(shipped, setting)) << setting << " in\n" << shipped;

    const std::string src = world.Root() + "/src";
    const std::string out = world.Root() + "/out";
    fs::create_directories(src);
    fs::create_directories(out);
    WriteFile(src + "/a.txt", std::string(5000, 'a'));
    std::string job = shipped;
    // The last closing tag belongs to the outermost node, so text inserted in front of it becomes
    // that node's last children.
    const size_t end = job.rfind("</node>");
    ASSERT_NE(end, std::string::npos);
    // The source folder's levels below "Sources/include", as the files page
    // records a ticked folder.
    std::vector<std::string> levels{"file:///"};
    for (const auto& level : fs::path(src).relative_path()) levels.push_back(level.string());
    std::string sources = "  <node name=\"Sources\">\r\n    <node name=\"include\">\r\n";
    // Level i is indented by 2 * (i + 3) spaces, so the first stands 6 deep, below "include" at 4.
    // Only the last level carries the value and closes itself; the others stay open around it.
    for (size_t i = 0; i < levels.size(); ++i)
        sources += std::string(2 * (i + 3), ' ') + "<node name=\"" + levels[i] + "\"" +
                   (i + 1 < levels.size() ? ">\r\n" : " value=\"include\"/>\r\n");
    // Closes the open levels from the inside out. With four levels i runs 2, 1, 0, as the last one
    // closed itself. The test comes before the decrement, so the body never sees an unsigned i
    // that wrapped below zero.
    for (size_t i = levels.size() - 1; i-- > 0;) sources += std::string(2 * (i + 3), ' ') + "</node>\r\n";
    sources += "    </node>\r\n  </node>\r\n";
    const std::string targets = "  <node name=\"Targets\">\r\n    <node name=\"001\">\r\n"
                                "      <node name=\"Location\" value=\"file://" + out + "/\"/>\r\n"
                                "      <node name=\"File\" value=\"backup.cwa\"/>\r\n"
                                "      <node name=\"Format\" value=\"cwa\"/>\r\n"
                                "    </node>\r\n  </node>\r\n";
    // The position found above still holds, because job has not changed since.
    job.insert(end, sources + targets);
    fs::create_directories(world.DataFolder() + "/jobs");
    WriteFile(world.DataFolder() + "/jobs/daily.xml", job);
    ::chmod((world.DataFolder() + "/jobs/daily.xml").c_str(), 0600);

    const MainTest::ProgramResult run = world.Run("cwjob", {"daily.xml"});

    EXPECT_EQ(run.status, 0) << run.err << "\n" << job << "\n" << ReadFile(world.DataFolder() + "/errors.log");
    // The exit status alone would not show that an archive was written where the target says.
    EXPECT_TRUE(fs::exists(out + "/backup.cwa"));
}

TEST(MainStartupTest, TemporaryFolderThatHoldsTheDataIsNotEmptied) {
    const ProgramWorld world = ProgramWorld::WithEmptyProgramFolder();
    const std::string data = world.DataFolder();
    // The temporary folder is set to the work folder, which contains the data folder, so emptying
    // it would take the jobs and logs along. The logs are kept in the data folder, where the
    // refusal is then looked for.
    WriteSettings(world, "log_dir=" + data + "\r\njob_dir=" + data + "/jobs\r\ntemp_dir=" + world.Root() + "\r\n");
    fs::create_directories(data + "/jobs");
    WriteFile(data + "/jobs/daily.xml", "<job/>");

    world.Run("cwjob", {"daily.xml"});

    // The job's text is what matters, not whether it can run, so the result of the run is ignored.
    EXPECT_EQ(ReadFile(data + "/jobs/daily.xml"), "<job/>");
    EXPECT_TRUE(Contains(ReadFile(data + "/errors.log"), "99282781,Delete refused for " + world.Root()));
}

}  // namespace
