// The settings lines the service takes, the "%cairnstow%" folder of the
// install path, and the switches and status words of the command line.
#include "SchedulerSettings.h"
#include "ServiceSwitches.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The four settings these cases look at.
struct ExpectedSettings {
    // An empty expected text means the setting must still be empty after the last line, so each
    // case also checks the settings its lines do not name.
    std::string jobDir;
    std::string defaultProcess;
    std::string logFile;
    std::string statusFile;
};

struct LineCase {
    const char* name;
    // Applied in order to one settings object, so a later line can replace what an earlier one
    // set.
    std::vector<std::string> lines;
    ExpectedSettings expected;
};

class SettingsLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(SettingsLineTest, TakesTheLinesByTheStartOfTheirNameKeepingTheCaseOfValues) {
    SchedulerSettings settings;
    // The install folder ends in a slash and the data folder does not. That is why
    // "%CAIRNSTOW%cwjob" gives "/Opt/Cairnstow/cwjob", while "%CAIRNSTOW%/Jobs" gives
    // "/Opt/Cairnstow//Jobs" with both slashes kept.
    for (const std::string& line : GetParam().lines) ApplySettingsLine(line, "/Opt/Cairnstow/", "/Var/Data", settings);
    EXPECT_EQ(settings.jobDir, GetParam().expected.jobDir);
    EXPECT_EQ(settings.defaultProcess, GetParam().expected.defaultProcess);
    EXPECT_EQ(settings.logFile, GetParam().expected.logFile);
    EXPECT_EQ(settings.statusFile, GetParam().expected.statusFile);
}

// Long enough to show a line being cut or split: the case puts a second "job_dir=" behind it,
// which must stay part of the value.
const std::string kLongValue(5000, 'x');

// A name counts once its required start matches: "job_dirs" sets the job folder and
// "scheduler/status_fx" the status file, but "job_di" is one letter short and " job_dir" starts
// with a space. Without an equals sign nothing is set.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsLineTest,
    ::testing::Values(
        LineCase{"AllFour",
                 {"job_dir=%APPDATA%/Jobs", "scheduler/default_process=%CAIRNSTOW%cwjob",
                  "scheduler/log_file=%appdata%/scheduler.log", "scheduler/status_file=%AppData%/Status.txt"},
                 {"/Var/Data/Jobs", "/Opt/Cairnstow/cwjob", "/Var/Data/scheduler.log", "/Var/Data/Status.txt"}},
        LineCase{"NameInCapitals", {"JOB_DIR=%CAIRNSTOW%/Jobs"}, {"/Opt/Cairnstow//Jobs", "", "", ""}},
        LineCase{"PrefixOfTheNameCountsAndTheLastLineWins",
                 {"job_dir=/first", "job_dirs=/Second", "scheduler/status_fx=/Status"},
                 {"/Second", "", "", "/Status"}},
        LineCase{"OnlyTheFirstTokenOfEachIsReplaced", {"job_dir=%cairnstow%%CAIRNSTOW%|%appdata%%appdata%"},
                 {"/Opt/Cairnstow/%CAIRNSTOW%|/Var/Data%appdata%", "", "", ""}},
        LineCase{"ValueAfterTheFirstEquals", {"job_dir==a=b"}, {"=a=b", "", "", ""}},
        LineCase{"OtherAndBrokenLinesAreIgnored",
                 {"log_dir=/logs", "job_dir", "", "=job_dir=/x", " job_dir=/y", "job_di=r/z"},
                 {"", "", "", ""}},
        LineCase{"ALongLineStaysOneLine", {"job_dir=" + kLongValue + "job_dir=/tail"},
                 {kLongValue + "job_dir=/tail", "", "", ""}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The slash stays on the result, so a file name can be appended directly. A text without a slash
// comes back whole.
TEST(CairnstowFolder, IsThePathUpToAndIncludingItsLastSlash) {
    EXPECT_EQ(CairnstowFolder("/usr/lib/cairnstow/cwmain"), "/usr/lib/cairnstow/");
    EXPECT_EQ(CairnstowFolder("/usr/lib/cairnstow/"), "/usr/lib/cairnstow/");
    EXPECT_EQ(CairnstowFolder("cairnstow"), "cairnstow");
    EXPECT_EQ(CairnstowFolder(""), "");
}

TEST(ServiceSwitches, AreKnownIgnoringCaseAndEveryStatusCodeHasItsWord) {
    EXPECT_EQ(KindOfSwitch("--STATUS"), SwitchKind::Status);
    EXPECT_EQ(KindOfSwitch("--Install"), SwitchKind::Install);
    EXPECT_EQ(KindOfSwitch("--detached"), SwitchKind::Service);
    EXPECT_EQ(KindOfSwitch("--ATTACHED"), SwitchKind::Service);
    EXPECT_EQ(KindOfSwitch("--debug"), SwitchKind::Debug);
    // Unlike the settings names, a switch must match from its first dash to its last letter.
    EXPECT_EQ(KindOfSwitch("-status"), SwitchKind::Other);
    EXPECT_EQ(KindOfSwitch("--statusx"), SwitchKind::Other);
    // The position in this list is the status code, so the order matters: code 4 is "Open", code 0
    // "Closed".
    const char* words[] = {"Closed",     "Closing",    "Suspended",    "Suspending", "Open",       "Opening",
                           "Cancelling", "Active Job", "Initialising", "Installed",  "Uninstalled"};
    for (int code = 0; code <= 10; ++code) EXPECT_STREQ(StatusWord(code), words[code]) << code;
    EXPECT_STREQ(StatusWord(11), "Unknown");
    EXPECT_STREQ(StatusWord(-1), "Unknown");
}

}  // namespace
