// The help shipped in the program folder: help.xml loads as the process's
// help tree, every editor page has its texts and its page, and cwfs reads a
// title through the plug-in.
#include "CwfsRun.h"
#include "MFSHelp.h"

#include "IsolatedRegistry.h"
#include "TempFolder.h"

#include "ObjectRegistry/RegistryNames.h"
#include "Object/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using Core::MPathString;
using Core::MString;

class ShippedHelp : public testing::Test {
protected:
    void SetUp() override { CoreTest::IsolateProcessRegistryInTemp(); }
};

TEST_F(ShippedHelp, EveryEditorPageHasTitleShortTextAndPage) {
    namespace Names = Core::RegistryNames;
    MFSHelp help;
    ASSERT_EQ(help.Open(MPathString(""), MString("")), 1);
    EXPECT_FALSE(std::string(help.GetValue("title").view()).empty());
    for (const char* page : {Names::kBackupJobs, Names::kBackupFiles, Names::kBackupSaveTo, Names::kBackupSchedule,
                             Names::kBackupJobStatus, Names::kRestoreFiles, Names::kRestoreJobStatus,
                             Names::kRestoreFrom}) {
        ASSERT_EQ(help.Open(MPathString(page), MString("")), 1) << page;
        EXPECT_FALSE(std::string(help.GetValue("title").view()).empty()) << page;
        EXPECT_FALSE(std::string(help.GetValue("short").view()).empty()) << page;
        const std::string html = std::string(help.GetValue("page").view());
        ASSERT_FALSE(html.empty()) << page;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(Core::GetAppPath()) + "help/" + html)) << page;
    }
}

TEST_F(ShippedHelp, CwfsPrintsAPageTitle) {
    CoreTest::TempFolder scratch;
    const NativeTest::CwfsRun run = NativeTest::Cwfs({"value", "help://backup/files", "title"}, scratch.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Files to back up\n");
    const NativeTest::CwfsRun listed = NativeTest::Cwfs({"ls", "-l", "help://restore"}, scratch.Path());
    EXPECT_EQ(listed.out, "d\t0\tfiles\nd\t0\tjobstatus\nd\t0\trestorefrom\n");
}

// One instance serves a script; a failing line is reported and the session
// goes on to its end, then exits with 1.
TEST_F(ShippedHelp, CwfsSessionServesEveryLineOnOneInstance) {
    CoreTest::TempFolder scratch;
    const std::string script =
        "value title\n"
        "value title --entry restore\n"
        "cat nothing\n"
        "ls\n"
        "cmd \"any command\" arg\n"
        "poll any x 2\n"
        "value short\n";
    const NativeTest::CwfsRun run = NativeTest::Cwfs({"session", "help://"}, scratch.Path(), {script});
    EXPECT_EQ(run.status, 1);
    // The instance keeps its position between lines: once "ls" has run
    // through the listing there is no current entry left to answer "short".
    EXPECT_EQ(run.out,
              "Cairnstow\n"
              "Restore\n"
              "d\t0\tbackup\nd\t0\trestore\n"
              "\n"
              "\n");
    EXPECT_NE(run.err.find("OpenStream help failed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No answer to any"), std::string::npos) << run.err;
}

}  // namespace
