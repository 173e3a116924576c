// The direct road: Run on the jobs page starts the staged job program for
// the current job, and the backup status page follows it to its end.
#include "PageRun.h"

#include <QTest>

#include <algorithm>
#include <filesystem>

namespace {

using PageRun::SampleBackup;

class DirectRun : public PageRun::PageRun {};

TEST_F(DirectRun, AJobWithABlankInItsNameBacksUpAndThePageShowsItsProgressThenDone) {
    world.WriteJob("My Job.xml", SampleBackup(world, "My Job"));
    Open(1);
    Select("My Job");
    ShowStatusPage();
    JobsCommand("run");

    ASSERT_TRUE(QTest::qWaitFor([&] { return Task() == "Done"; }, 60000))
        << Task().toStdString() << world.LogText("cairnstow.log") << world.LogText("errors.log");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Button("runBackup")->isEnabled(); }, 30000));
    EXPECT_FALSE(Button("cancelBackup")->isEnabled());
    ASSERT_TRUE(world.WaitForJobsToEnd());
    // The last status is read and taken away; nothing else is left.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !std::filesystem::exists(SideFile("My Job", ".status")); }, 30000));
    for (const char* extension : {".request", ".action"})
        EXPECT_FALSE(std::filesystem::exists(SideFile("My Job", extension))) << extension;

    std::string why;
    EXPECT_TRUE(E2E::SameTree(world.Path("src"), world.Path("out") + world.Path("src"), why)) << why;
    EXPECT_GE(world.LogLine("backup.log", "Starting job My Job.xml, verify=0"), 0) << world.LogText("backup.log");
    // The progress showed before the end, and the run never looked failed.
    const std::vector<std::string>& seen = TasksSeen();
    const auto done = std::find(seen.begin(), seen.end(), "Done");
    EXPECT_TRUE(std::any_of(seen.begin(), done, [](const std::string& task) {
        return task != "N/A" && task != "Starting Job";
    })) << ::testing::PrintToString(seen);
    EXPECT_TRUE(GaugeShown());
    // The page goes on looking after the runner has gone: the end stays "Done".
    EXPECT_FALSE(QTest::qWaitFor([&] { return Task() != "Done"; }, 1500)) << Task().toStdString();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "Failed"), 0) << ::testing::PrintToString(seen);
}

}  // namespace
