// The menu's and the popup's commands: the command lines of the programs
// they start (through stand-ins in the program folder), the job's stop
// request, the kill-job file and the ending of the user's job runners.
#include "JobSideFiles.h"
#include "KillJobFile.h"
#include "TrayCommands.h"
#include "TrayTestSupport.h"

#include "OwnPidNamespace.h"
#include "ProcessList.h"

#include "Platform/NamedLock.h"
#include "Platform/ProcessLauncher.h"

#include <signal.h>

#include <map>

#include <gmock/gmock.h>

namespace {

using namespace TrayTest;

class TrayCommands : public testing::Test {
protected:
    TrayCommands() {
        world.StandIn("cwmain");
        world.StandIn("cwplansvc");
    }
    // A run followed while its engine holds the job lock.
    void FollowDaily() {
        // Without the held lock a poll could take the run for one whose engine is gone and show it
        // as failed. A failed assertion here leaves only this helper, not the calling test.
        ASSERT_TRUE(engine.TryAcquire());
        for (int i = 0; i < 2; ++i) {
            // Written anew before each poll, so that both polls find a status.
            world.JobFile("daily.status", "CurrentTask=Copying Files\r\nProgress=10\r\n");
            popup.PollJobs();
        }
    }
    // A copy of sleep named name, so that its process is named so.
    std::string SleeperNamed(const std::string& name) {
        const std::string path = world.root / name;
        std::filesystem::copy_file("/bin/sleep", path);
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // The order matters: popup takes its folders from world, and on destruction popup goes first,
    // then the lock, then the world.
    TrayWorld world;
    Core::Platform::NamedLock engine{kJobLockName};
    TStatusPopup popup{world.Folders(), {}};
};

TEST_F(TrayCommands, OpenStartsTheMainProgramWithTheStatusPageWhileAJobIsFollowed) {
    popup.OpenMain();
    ASSERT_TRUE(WaitFor([&] { return world.Recorded() == world.ProgramFolder() + "cwmain\n"; })) << world.Recorded();
    FollowDaily();
    popup.OpenMain();
    // The record accumulates, so the first call's line is still expected ahead of the one with
    // --status.
    const std::string both = world.ProgramFolder() + "cwmain\n" + world.ProgramFolder() + "cwmain --status\n";
    EXPECT_TRUE(WaitFor([&] { return world.Recorded() == both; })) << world.Recorded();
}

TEST_F(TrayCommands, CancelAsksTheFollowedJobToStop) {
    popup.CancelJob();
    EXPECT_FALSE(world.HasJobFile("daily.action"));  // no job followed: nothing
    FollowDaily();
    popup.CancelJob();
    // The name comes from the followed job: daily.status leads to daily.action.
    EXPECT_EQ(CoreTest::ReadFile(world.JobFolder() + "daily.action"), "Action=Stop\r\n");
}

// Switching off runs --stop and then --uninstall; switching on runs --install and then --start.
TEST_F(TrayCommands, SchedulerItemsStartItsProgramTwice) {
    const std::string program = world.ProgramFolder() + "cwplansvc";
    popup.SchedulerOff();
    ASSERT_TRUE(WaitFor([&] { return world.Recorded() == program + " --stop\n"; })) << world.Recorded();
    const auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return world.Recorded() == program + " --stop\n" + program + " --uninstall\n"; }))
        << world.Recorded();
    // The clock starts once the first line has been seen, slightly after that program started, so
    // the bound has to allow for this delay.
    EXPECT_GE(std::chrono::steady_clock::now() - first, std::chrono::milliseconds(2500));
    // Emptied so that the two lines of switching on are compared alone.
    CoreTest::WriteFile(world.Record(), "");
    popup.SchedulerOn();
    EXPECT_TRUE(WaitFor([&] { return world.Recorded() == program + " --install\n" + program + " --start\n"; }))
        << world.Recorded();
}

TEST_F(TrayCommands, TheMenuOffersTheSchedulerItemThatFitsItsState) {
    // Processes are looked up by name, so a scheduler running on the machine itself would
    // otherwise change the result.
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    QMenu* menu = popup.Menu();
    std::map<QString, QAction*> items;
    // Keyed by the visible text: an item whose text changed would be looked up below as a null
    // action.
    for (QAction* action : menu->actions()) items[action->text()] = action;
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions()[0]->text(), "Open Cairnstow");
    EXPECT_EQ(menu->actions()[1]->text(), "Kill Backup Process");
    EXPECT_EQ(menu->actions()[4]->text(), "Exit");
    popup.PrepareMenu();  // no scheduler runs in the case's namespace yet
    EXPECT_TRUE(items["Enable Scheduler"]->isVisible());
    EXPECT_FALSE(items["Disable Scheduler"]->isVisible());
    Core::Platform::ChildProcess scheduler = Core::Platform::ChildProcess::Start({SleeperNamed("cwplansvc"), "30"});
    ASSERT_TRUE(scheduler.Started());
    // PrepareMenu looks at the processes at the moment of its call, so the sleeper must be listed
    // under its name first.
    ASSERT_TRUE(WaitFor([] { return Process::IsProcessRunning("cwplansvc"); }));
    popup.PrepareMenu();
    EXPECT_FALSE(items["Enable Scheduler"]->isVisible());
    EXPECT_TRUE(items["Disable Scheduler"]->isVisible());
    // Whether the item is enabled depends on the account running the test, so it is compared with
    // the same group check rather than a fixed value.
    EXPECT_EQ(items["Disable Scheduler"]->isEnabled(), Tray::IsAdministrator("sudo"));
    ::kill(scheduler.Pid(), SIGKILL);
}

TEST_F(TrayCommands, KillBackupProcessWritesTheKillJobAndEndsTheJobRunners) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    const std::string cwjob = SleeperNamed("cwjob");
    // Begins with "cwjob" but is a different name, so a match on the prefix alone would end it
    // too.
    const std::string other = SleeperNamed("cwjobs");
    std::vector<Core::Platform::ChildProcess> runners;
    // Two runners share the name, which shows that KillJobs does not stop at the first match.
    for (const std::string& program : {cwjob, cwjob, other})
        runners.push_back(Core::Platform::ChildProcess::Start({program, "60"}));
    for (auto& runner : runners) ASSERT_TRUE(runner.Started());
    popup.KillJobs();
    EXPECT_TRUE(WaitFor([&] { return runners[0].IsFinished() && runners[1].IsFinished(); }));
    // Checked after the other two have ended, so KillJobs has already done its work by then.
    EXPECT_FALSE(runners[2].IsFinished());
    ::kill(runners[2].Pid(), SIGKILL);
    // The whole text is compared, CRLF line ends included. Args names the file itself and, with
    // -r001, its schedule node "001".
    EXPECT_EQ(CoreTest::ReadFile(world.JobFolder() + "_kill.xml"),
              "<node name=\"_kill\">\r\n"
              "  <node name=\"Schedule\">\r\n"
              "    <node name=\"001\">\r\n"
              "      <node name=\"Args\" value=\"_kill.xml -r001\"/>\r\n"
              "      <node name=\"BeginDate\" value=\"2000-01-01\"/>\r\n"
              "      <node name=\"DaysOfTheMonth\" value=\"1\"/>\r\n"
              "      <node name=\"DaysOfTheWeek\" value=\"1\"/>\r\n"
              "      <node name=\"EndDate\" value=\"2100-01-01\"/>\r\n"
              "      <node name=\"EveryDays\" value=\"1\"/>\r\n"
              "      <node name=\"EveryWeeks\" value=\"1\"/>\r\n"
              "      <node name=\"StartTime\" value=\"  :  :  \"/>\r\n"
              "      <node name=\"Timeout\"/>\r\n"
              "      <node name=\"Type\" value=\"KillJob\"/>\r\n"
              "      <node name=\"Weekdays\" value=\"1\"/>\r\n"
              "      <node name=\"Weekends\" value=\"1\"/>\r\n"
              "    </node>\r\n"
              "  </node>\r\n"
              "</node>\r\n");
    struct stat info {};
    ASSERT_EQ(::stat((world.JobFolder() + "_kill.xml").c_str(), &info), 0);
    // The mask drops the file type bits; 0600 lets the owner alone read and write the job.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
