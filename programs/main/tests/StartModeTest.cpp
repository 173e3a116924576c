#include "ProcessTuning.h"
#include "StartMode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using MainProgram::StartMode;

struct ModeCase {
    const char* name;
    std::vector<std::string> arguments;
    StartMode mode;
};

void PrintTo(const ModeCase& item, std::ostream* out) { *out << item.name; }

class StartModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(StartModeTest, ArgumentsChooseTheMode) {
    EXPECT_EQ(MainProgram::ChooseStartMode(GetParam().arguments), GetParam().mode);
}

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
        ModeCase{"OtherArgument", {"--status"}, StartMode::Editor}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(PriorityTest, WordsInAnyCaseGiveTheirNiceValues) {
    EXPECT_EQ(MainProgram::NiceForPriority("low"), 19);
    EXPECT_EQ(MainProgram::NiceForPriority("Normal"), 0);
    EXPECT_EQ(MainProgram::NiceForPriority("HIGH"), -10);
    EXPECT_EQ(MainProgram::NiceForPriority("realtime"), -20);
    EXPECT_FALSE(MainProgram::NiceForPriority("idle"));
    EXPECT_FALSE(MainProgram::NiceForPriority(""));
}

}  // namespace
