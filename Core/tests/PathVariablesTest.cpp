// Path variables, expanded in the registry helper so that the settings they
// read come from a registry made for the test.
#include "IO/MPathString.h"
#include "IO/MSystemTime.h"
#include "ObjectRegistry/DataFolder.h"
#include "Platform/RegistryStore.h"
#include "RegistryTestSupport.h"
#include "drivelist/DriveListApi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

using namespace Core;
using namespace CoreTest;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

namespace {

std::string UserName() { return ::getpwuid(::geteuid())->pw_name; }

std::string HostName() {
    char name[1024] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

std::string Today() {
    const MSystemTime now = MSystemTime::CurrentLocal();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.time.wYear, now.time.wMonth, now.time.wDay);
    return text;
}

class PathVariablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(data);
        Platform::RegistryStore(Platform::RegistryHive::LocalMachine)
            .SetValue(kDataFolderKey, kDataFolderValue, Platform::RegistryValue::FromString(data));
        WriteFile(data + "/cairnstow.ini",
                  "log_dir=" + folder.Path() + "\r\n"
                  "BASE=%APPDATA%\\base\r\n"
                  "NEST=%BASE%/n\r\n"
                  "SELF=%SELF%x\r\n"
                  "PING=%PONG%\r\n"
                  "PONG=%PING%/p\r\n"
                  "UP=%self%/%USER%\r\n");
    }

    // Gives the helper's program folder the stand-in local file system.
    void InstallDriveList() {
        std::filesystem::create_directories(program + "/File");
        std::filesystem::copy_file(std::string(Core::GetAppPath()) + kDriveListPlugin, program + "/File/PDriveList.so",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // "ok " and the expansion of each text, in one helper run.
    std::vector<std::string> Expand(const std::vector<std::string>& texts) {
        std::vector<std::string> operations;
        for (const std::string& text : texts) {
            operations.push_back("expand");
            operations.push_back(text);
        }
        return helper.Run(operations);
    }

    TempFolder folder;
    IsolatedEnvironment environment{folder.Path()};
    ScopedEnvironment variable{"CW_TEST_VAR", "/env/v"};
    RegistryHelper helper{folder / "program"};
    std::string program = folder / "program";
    std::string data = folder / "data";
};

TEST_F(PathVariablesTest, BuiltInNamesSettingsAndTheEnvironment) {
    const std::string user = UserName();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"%BASE%\\x", data + "/base/x"},
        {"%NEST%", data + "/base/n"},
        {"%cairnstow%data.ini", program + "/data.ini"},
        {"% CAIRNSTOW %data.ini", program + "/data.ini"},
        {"%CAIRNSTOW%\\logs", program + "/logs"},
        {"%CAIRNSTOW%/logs", program + "/logs"},
        {"%APPDATA%", data},
        {"D:\\%USER%\\x", "D:/" + user + "/x"},
        {"backup_%USER%/x", "backup_/" + user + "/x"},
        {"%COMPUTER%", HostName()},
        {"%cw_test_var%/f", "/env/v/f"},
        {"50%", "50%"},
        {"a%%b", "a%%b"},
        {"%CW_VAR_LIST%", "Date=T_yyyy-mm-dd\\r\\nTime=T_hh_nn_ss\\r\\nCurrent User=USER\\r\\nComputer Name=COMPUTER\\r\\n"},
    };
    std::vector<std::string> texts;
    for (const auto& entry : cases) texts.push_back(entry.first);
    const std::vector<std::string> lines = Expand(texts);
    ASSERT_EQ(lines.size(), cases.size()) << helper.Errors();
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(lines[i], "ok " + cases[i].second) << cases[i].first;
}

TEST_F(PathVariablesTest, DateAndTimePatterns) {
    const std::string before = Today();
    const std::vector<std::string> lines =
        Expand({"%T_yyyy-mm-dd%", "%T_hh_nn_ss%", "report_%T_yyyy-mm-dd_hh_mm%.txt", "%t_d/m/yy h:n%"});
    const std::string after = Today();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(lines[0], AnyOf("ok " + before, "ok " + after));
    EXPECT_THAT(lines[1], MatchesRegex("ok [0-9][0-9]_[0-9][0-9]_[0-9][0-9]"));
    EXPECT_THAT(lines[2], MatchesRegex("ok report_[0-9]{4}-[0-9][0-9]-[0-9][0-9]_[0-9][0-9]_[0-9][0-9]\\.txt"));
    EXPECT_THAT(lines[3], MatchesRegex("ok [0-9]{1,2}-[0-9]{1,2}-[0-9][0-9] [0-9]{1,2}_[0-9]{1,2}"));
}

TEST_F(PathVariablesTest, AnUnknownNameStaysAndTheRestIsStillExpanded) {
    const std::string user = UserName();
    std::string repeated;
    for (int i = 0; i < 150; ++i) repeated += "%NOSUCH%";
    std::string distinct;
    for (int i = 0; i < 100; ++i) distinct += "%N" + std::to_string(i) + "%";
    const std::vector<std::string> lines =
        Expand({"%NOSUCH%\\%USER%", "%NOSUCH%50%", repeated + "%USER%", distinct + "%USER%"});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ok %NOSUCH%/" + user);
    EXPECT_EQ(lines[1], "ok %NOSUCH%50%");
    // A failed name is looked up once, so the 100 lookups of a call reach USER...
    EXPECT_EQ(lines[2], "ok " + repeated + user);
    // ...while 100 different unknown names use them all up.
    EXPECT_EQ(lines[3], "ok " + distinct + "%USER%");
}

TEST_F(PathVariablesTest, ASettingThatRefersBackToItselfStaysUnexpanded) {
    const std::vector<std::string> lines = Expand({"%SELF%", "%PING%/y", "%PONG%", "%UP%"});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ok %SELF%");
    EXPECT_EQ(lines[1], "ok %PING%/y");
    EXPECT_EQ(lines[2], "ok %PONG%");
    // A setting that only uses a cyclic one is itself expanded.
    EXPECT_EQ(lines[3], "ok %self%/" + UserName());  // as written
}

TEST_F(PathVariablesTest, InternalVariables) {
    EXPECT_THAT(helper.Run({"define", "Stick", "/media/s/", "expand", "%stick%", "expand", "%STICK%", "define",
                            "STICK", "/media/t", "expand", "%stick%/x", "define", " Pad ", "/p", "expand", "% Pad %"}),
                ElementsAre("ok", "ok /media/s", "ok /media/s", "ok", "ok /media/t/x", "ok", "ok % Pad %"));
}

TEST_F(PathVariablesTest, ADriveThatNamesItselfIsFoundByWalkingTheDriveList) {
    InstallDriveList();
    const std::string trace = folder / "trace";
    ScopedEnvironment name(kDriveListNameVariable, "OFFSITE");
    ScopedEnvironment traced(kDriveListTraceVariable, trace.c_str());
    EXPECT_THAT(Expand({"%OFFSITE%/backup", "%offsite%", "%NOSUCH%"}),
                ElementsAre("ok /drive1/backup", "ok /drive1", "ok %NOSUCH%"));
    // The walk stops once the name is defined; a defined name needs no walk;
    // a name that no drive defines is looked for on every drive.
    EXPECT_EQ(ReadFile(trace), "listed 0\nlisted 1\nlisted 0\nlisted 1\nlisted 2\n");
}

TEST_F(PathVariablesTest, TheLogFolderIsExpandedWithoutWaitingForTheDriveList) {
    // The drive list's probes read settings on threads of their own; walked
    // while the registry expands its log folder, they would wait for the
    // registry and the registry for them. A drive's name is known only later.
    InstallDriveList();
    WriteFile(data + "/cairnstow.ini", "log_dir=%OFFSITE%/logs\r\n");
    ScopedEnvironment name(kDriveListNameVariable, "OFFSITE");
    ScopedEnvironment settings(kDriveListSettingsVariable, "1");
    EXPECT_THAT(Expand({"%OFFSITE%/x"}), ElementsAre("ok /drive1/x"));
    EXPECT_THAT(helper.Errors(), ::testing::Not(::testing::HasSubstr("Settings out of reach")));
}

TEST_F(PathVariablesTest, ADriveListThatFailsIsLoggedAndDefinesNothing) {
    InstallDriveList();
    ScopedEnvironment fails(kDriveListFailsVariable, "1");
    EXPECT_THAT(Expand({"%OFFSITE%/x", "%USER%"}), ElementsAre("ok %OFFSITE%/x", "ok " + UserName()));
    EXPECT_THAT(ReadFile(folder / "errors.log"), ::testing::HasSubstr("58214637,11946031,Drive list failed"));
}

}  // namespace
