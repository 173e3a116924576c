/*
 * Tests how the engine takes its job and switches from the command line, and how it finds its
 * folders from settings. The command-line tests pass fixed lines to the parser, apart from one
 * that looks at this process's own arguments. The folder tests change the shared registry through
 * SettingScope, which restores it for the tests that follow.
 */
#include "BackupTestSupport.h"
#include "EngineCommandLine.h"
#include "EngineFolders.h"

#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using Core::MString;

// One command line and the values expected from it: job for the key "job", verify for "-c" and
// schedule for "-r". Empty text means that nothing was found.
struct ArgumentCase {
    const char* name;
    const char* line;
    const char* job;
    const char* verify;
    const char* schedule;
};

// Has gtest print a failing case by its name and not as raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class GetArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(GetArgumentTest, FindsTheJobAndTheSwitches) {
    const ArgumentCase& c = GetParam();
    EXPECT_EQ(GetArgument("job", c.line), MString(c.job));
    EXPECT_EQ(GetArgument("-c", c.line), MString(c.verify));
    EXPECT_EQ(GetArgument("-r", c.line), MString(c.schedule));
}

// The job runs from the start of the line through ".xml", blanks included. A switch standing
// before it is therefore taken as part of the job and not found as a switch: "-c5 myjob.xml "
// yields that whole text as job and no verify value. Without ".xml" there is no job, yet the
// switches are still found.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetArgumentTest,
    ::testing::Values(ArgumentCase{"JobThenSwitches", "myjob.xml -c5 -r12 ", "myjob.xml", "5", "12"},
                      ArgumentCase{"SwitchFirstIsNotFound", "-c5 myjob.xml ", "-c5 myjob.xml", "", ""},
                      ArgumentCase{"NoXmlNoJob", "daily.cwj -c1 ", "", "1", ""},
                      ArgumentCase{"Empty", "", "", "", ""},
                      // Matching ignores case, the values keep it.
                      ArgumentCase{"CapitalsAndBlank", "Daily Backup.XML -rWeekly3 ", "Daily Backup.XML", "",
                                   "Weekly3"},
                      ArgumentCase{"PathWithFolders", "/home/ann/Jobs/Daily.xml -C2 ", "/home/ann/Jobs/Daily.xml",
                                   "2", ""}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

TEST(GetArgumentTest, EmptyKeyIsTheLineAndOtherKeysAreEmpty) {
    EXPECT_EQ(GetArgument("", "a.xml -c1 "), MString("a.xml -c1 "));
    EXPECT_EQ(GetArgument("x", "a.xml -c1 "), MString(""));
    // A lone dash as key finds a lone dash in the line, with nothing after it to answer.
    EXPECT_EQ(GetArgument("-", "a.xml - "), MString(""));
}

TEST(CommandLineTest, ArgumentLineJoinsTheArgumentsAfterTheProgram) {
    // Each argument is followed by a blank, the last one too. A name with a blank gets no quotes,
    // which is why the job is recognised by its ".xml" and not by the first blank.
    EXPECT_EQ(GetArgumentLine({"cwjob", "Daily Backup.xml", "-c5"}), MString("Daily Backup.xml -c5 "));
    EXPECT_EQ(GetArgumentLine({"cwjob"}), MString(""));
    // This process: the test program with gtest's own switches.
    EXPECT_EQ(GetArgument("job"), MString(""));
}

TEST(CommandLineTest, ValuesOfARun) {
    const CommandLineValues values = ReadCommandLineValues("myjob.xml -c5 -r12 ");
    EXPECT_EQ(values.verifyLevel, 5);
    EXPECT_EQ(values.scheduleId, MString("12"));
    EXPECT_EQ(values.jobArgument, MString("myjob.xml"));
    const CommandLineValues none = ReadCommandLineValues("");
    EXPECT_EQ(none.verifyLevel, 0);
    EXPECT_EQ(none.scheduleId, MString(""));
    EXPECT_EQ(none.jobArgument, MString(""));
    // A verify level that is no number counts as 0, the same as no switch at all.
    EXPECT_EQ(ReadCommandLineValues("a.xml -cx ").verifyLevel, 0);
}

// Sets a setting for one test and puts the old value back.
class SettingScope {
public:
    SettingScope(const char* name, const MString& value)
        : name_(name), old_(Core::GetObjectRegistry()->GetString(name)) {
        Core::GetObjectRegistry()->SetString(name_, value);
    }
    // Runs also when a failed ASSERT leaves the test early, so a changed setting does not reach
    // the next test.
    ~SettingScope() { Core::GetObjectRegistry()->SetString(name_, old_); }

private:
    MString name_;
    MString old_;
};

TEST(EngineFoldersTest, FoldersComeFromTheSettingsExpanded) {
    ::setenv("CWTEST_FOLDER", BackupTest::Root().c_str(), 1);
    // The two settings differ in their final slash on purpose: the job folder is expected to equal
    // the path without one, while the application data folder must gain the one it lacks. Both
    // name an environment variable between percent signs, which has to be expanded.
    SettingScope jobs("config/job_dir", "%CWTEST_FOLDER%/jobs/");
    SettingScope appdata("config/appdata", "%CWTEST_FOLDER%/data");
    EXPECT_EQ(GetJobDir(), Core::MPathString(MString((BackupTest::Root() + "/jobs").c_str())));
    EXPECT_EQ(GetAppDataDir(), MString((BackupTest::Root() + "/data/").c_str()));
    EXPECT_EQ(GetLogDir(), Core::MPathString(MString(BackupTest::LogFolder().c_str())));
    EXPECT_EQ(GetScriptDir(), Core::MPathString(MString(BackupTest::ScriptFolder().c_str())));
}

TEST(EngineFoldersTest, EmptySettingsFallBackToTheDataAndProgramFolders) {
    SettingScope appdata("config/appdata", "");
    SettingScope scripts("config/script_dir", "");
    const MString dataFolder = Core::FindDataFolder().folder;
    // Checked first, since an empty data folder would let the next comparison pass on a bare "/".
    ASSERT_GT(dataFolder.Length(), 1);
    EXPECT_EQ(GetAppDataDir(), dataFolder + MString("/"));
    EXPECT_EQ(GetScriptDir(), Core::MPathString(MString(Core::GetAppPath()) + MString("ActionTemplates")));
}

TEST(EngineFoldersTest, JobValueOfAMissingNodeIsEmpty) {
    JobNodeRef job(new JobNode("daily", NodeRef()));
    job->AddNode(Core::MPathString("Settings/Actions/ExecBeforeBackup"), MString("rec.cmd"));
    EXPECT_EQ(GetJobValue(job, "Settings/Actions/ExecBeforeBackup"), MString("rec.cmd"));
    EXPECT_EQ(GetJobValue(job, "Settings/Actions/ExecAfterBackup"), MString(""));
    // A null job is answered like a missing node, so callers may ask without checking first.
    EXPECT_EQ(GetJobValue(JobNodeRef(), "Settings"), MString(""));
}

}  // namespace
