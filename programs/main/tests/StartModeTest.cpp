/*
 * Checks which start mode a command line gives and which nice value a priority word gives. A table
 * of cases feeds one parameterised test, which hands the arguments and the job-program flag to
 * ChooseStartMode and compares the answer with the mode in the row. The flag matters as much as
 * the arguments: "-c5 daily.xml" is a job for the main program, yet is refused when the program
 * was started as the job program.
 */
#include "ProcessTuning.h"
#include "StartMode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using MainProgram::StartMode;

// One row of the table. The name also becomes the last part of the test's name, so it has to be
// unique and made of letters and digits.
struct ModeCase {
    const char* name;
    std::vector<std::string> arguments;
    StartMode mode;
    // Rows fill the members by position, so this one stays last; the rows for the main program can
    // then leave it out.
    bool jobProgram = false;  // started as cwjob
};

// GoogleTest finds this function through the namespace of ModeCase and prints the name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const ModeCase& item, std::ostream* out) { *out << item.name; }

class StartModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(StartModeTest, ArgumentsChooseTheMode) {
    EXPECT_EQ(MainProgram::ChooseStartMode(GetParam().arguments, GetParam().jobProgram), GetParam().mode);
}

// Some rows belong together. "--askclean" gives AskClean when alone, Job beside "daily.xml" and
// Editor beside "x". ".XML" in the middle of a path still makes a job for the main program, while
// "set.xml.old" is refused for the job program.
INSTANTIATE_TEST_SUITE_P(
    Arguments, StartModeTest,
    ::testing::Values(
        ModeCase{"NoArguments", {}, StartMode::Editor},
        ModeCase{"TestFirst", {"--test", "daily.xml"}, StartMode::Test},
        ModeCase{"TestSecondIsNoSwitch", {"daily.xml", "--test"}, StartMode::Job},
        ModeCase{"InstallWithMore", {"--install", "x"}, StartMode::Install},
        ModeCase{"InstallCurrentUser", {"--installcurrentuser"}, StartMode::Install},
        ModeCase{"InstallOtherCaseIsNoSwitch", {"--Install"}, StartMode::Editor},
        ModeCase{"AskCleanAlone", {"--askclean"}, StartMode::AskClean},
        ModeCase{"AskCleanWithJobRunsTheJob", {"--askclean", "daily.xml"}, StartMode::Job},
        ModeCase{"AskCleanWithOtherStartsTheEditor", {"--askclean", "x"}, StartMode::Editor},
        ModeCase{"UninstallAlone", {"--uninstall"}, StartMode::Uninstall},
        ModeCase{"JobAnywhere", {"-c5", "daily.xml"}, StartMode::Job},
        ModeCase{"JobExtensionInAnyCase", {"Daily Job.XML"}, StartMode::Job},
        ModeCase{"ArchiveJobExtension", {"x.cwj"}, StartMode::Job},
        ModeCase{"FolderNamedLikeAJob", {"/data/set.XML/notes.txt"}, StartMode::Job},
        ModeCase{"OtherArgument", {"--status"}, StartMode::Editor},
        ModeCase{"Version", {"--version", "daily.xml"}, StartMode::Version},
        ModeCase{"JobProgramJobAndSwitches", {"Daily Job.XML", "-r3", "-c5"}, StartMode::Job, true},
        ModeCase{"JobProgramArchiveJob", {"x.cwj"}, StartMode::Job, true},
        ModeCase{"JobProgramTest", {"--test", "x"}, StartMode::Test, true},
        ModeCase{"JobProgramHelp", {"-h"}, StartMode::Help, true},
        ModeCase{"JobProgramVersion", {"--version"}, StartMode::Version, true},
        ModeCase{"JobProgramWithoutArguments", {}, StartMode::Refused, true},
        ModeCase{"JobProgramNameWithoutExtension", {"myjob"}, StartMode::Refused, true},
        ModeCase{"JobProgramExtensionInside", {"set.xml.old"}, StartMode::Refused, true},
        ModeCase{"JobProgramSwitchFirst", {"-c5", "daily.xml"}, StartMode::Refused, true},
        ModeCase{"JobProgramUnknownSwitch", {"daily.xml", "--verbose"}, StartMode::Refused, true},
        ModeCase{"JobProgramSwitchWithoutValue", {"daily.xml", "-c"}, StartMode::Refused, true},
        ModeCase{"JobProgramInstallerSwitch", {"--install"}, StartMode::Refused, true}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// Nice values run from -20, the most favoured, to 19, the least. A word outside the table, or an
// empty one, must give a result that tests as false.
TEST(PriorityTest, WordsInAnyCaseGiveTheirNiceValues) {
    EXPECT_EQ(MainProgram::NiceForPriority("low"), 19);
    EXPECT_EQ(MainProgram::NiceForPriority("Normal"), 0);
    EXPECT_EQ(MainProgram::NiceForPriority("HIGH"), -10);
    EXPECT_EQ(MainProgram::NiceForPriority("realtime"), -20);
    EXPECT_FALSE(MainProgram::NiceForPriority("idle"));
    EXPECT_FALSE(MainProgram::NiceForPriority(""));
}

}  // namespace
