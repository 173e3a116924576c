// The command lines of the staged programs as a person types them: every
// program answers "--help" with its usage and "--version" with the version
// of the about box; the job program refuses anything but a job file and its
// switches with its usage and 255, without opening the editor; a program
// that needs a display says so in one line when there is none.
#include "JobWorld.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using E2E::JobWorld;
using E2E::ProgramRun;

namespace {

struct CommandLineCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    int status;
    const char* output;  // the start of standard output
    // The start of standard error ("" when it stays empty); nullptr: the
    // disc service's library logs its loading there, which is not its answer.
    const char* error;
};

void PrintTo(const CommandLineCase& item, std::ostream* out) { *out << item.name; }

class ProgramCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

constexpr char kVersion[] = "Cairnstow 2.0 Desktop Version (2.3)\n";
constexpr char kJobUsage[] = "Usage: cwjob <job>.xml [-c<level>] [-r<schedule>]\n";

}  // namespace

TEST_P(ProgramCommandLine, AnswersAsItsUsageSays) {
    JobWorld world;  // no display, and a data folder of its own
    const CommandLineCase& item = GetParam();
    ProgramRun run(item.program, item.args);
    ASSERT_EQ(run.Wait(), item.status) << run.Error();
    EXPECT_EQ(run.Output().substr(0, std::string(item.output).size()), item.output) << run.Output();
    if (item.error == nullptr) {
        EXPECT_EQ(run.Error().find("Usage:"), std::string::npos) << run.Error();
    } else if (*item.error == '\0') {
        EXPECT_EQ(run.Error(), "");
    } else {
        EXPECT_EQ(run.Error().substr(0, std::string(item.error).size()), item.error) << run.Error();
    }
    // Nothing of the editor: no start of it was logged.
    EXPECT_EQ(world.LogLine("cairnstow.log", "Started Cairnstow GUI"), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Staged, ProgramCommandLine,
    ::testing::Values(
        CommandLineCase{"MainHelp", "cwmain", {"--help"}, 0, kJobUsage, ""},
        CommandLineCase{"JobHelp", "cwjob", {"-h"}, 0, kJobUsage, ""},
        CommandLineCase{"SchedulerHelp", "cwplansvc", {"--help"}, 0, "Usage: cwplansvc [--install", ""},
        CommandLineCase{"TrayHelp", "cwtray", {"--help"}, 0, "Usage: cwtray [--install", ""},
        CommandLineCase{"DiscServiceHelp", "cwdiscd", {"--help"}, 0, "Usage: cwdiscd -f ", nullptr},
        CommandLineCase{"FileToolHelp", "cwfs", {"--help"}, 0, "Usage: cwfs cp ", ""},
        CommandLineCase{"MainVersion", "cwmain", {"--version"}, 0, kVersion, ""},
        CommandLineCase{"JobVersion", "cwjob", {"--version"}, 0, kVersion, ""},
        CommandLineCase{"SchedulerVersion", "cwplansvc", {"--version"}, 0, kVersion, ""},
        CommandLineCase{"TrayVersion", "cwtray", {"--version"}, 0, kVersion, ""},
        CommandLineCase{"DiscServiceVersion", "cwdiscd", {"--version"}, 0, kVersion, nullptr},
        CommandLineCase{"FileToolVersion", "cwfs", {"--version"}, 0, kVersion, ""},
        CommandLineCase{"JobNameWithoutExtension", "cwjob", {"myjob"}, 255, "",
                        "cwjob: myjob: not a job file (its name ends with .xml or .cwj)\nUsage: cwjob "},
        CommandLineCase{"JobUnknownSwitch", "cwjob", {"daily.xml", "--verbose"}, 255, "",
                        "cwjob: --verbose: unknown switch"},
        CommandLineCase{"JobSwitchFirst", "cwjob", {"-c5", "daily.xml"}, 255, "", "cwjob: -c5: not a job file"},
        CommandLineCase{"JobWithoutArguments", "cwjob", {}, 255, "", "cwjob: no job file given\nUsage: cwjob "},
        CommandLineCase{"EditorWithoutDisplay", "cwmain", {}, 255, "", "The job editor needs a display: "},
        CommandLineCase{"TrayWithoutDisplay", "cwtray", {}, 1, "", "cwtray needs a display: "},
        CommandLineCase{"FileToolWrongLine", "cwfs", {"frob"}, 2, "", "Usage: cwfs cp "}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(ProgramCommandLine, ADisplaylessProgramSaysSoInOneLine) {
    JobWorld world;
    for (const char* program : {"cwmain", "cwtray"}) {
        ProgramRun run(program, {});
        EXPECT_NE(run.Wait(), 0) << program;
        const std::string error = run.Error();
        ASSERT_FALSE(error.empty()) << program;
        EXPECT_EQ(error.find('\n'), error.size() - 1) << program << ": " << error;
    }
}
