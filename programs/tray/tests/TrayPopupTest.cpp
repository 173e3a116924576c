// The popup's polling in this process: status and request files read and
// deleted, the answers written, following a job and its end, the countdown
// and the fade, and silence while the main program's window is open.
#include "TrayTestSupport.h"

#include "JobSideFiles.h"
#include "Platform/NamedLock.h"

#include <gtest/gtest.h>

namespace {

using namespace TrayTest;

class TrayPopup : public testing::Test {
protected:
    // The engine of the followed runs, there while the test writes their
    // status files: it holds the job lock.
    void SetUp() override { ASSERT_TRUE(engine.TryAcquire()); }

    // Two status files: the first starts following the job, the second shows the popup.
    void Follow(const std::string& task = "Copying Files", int percent = 42) {
        for (int i = 0; i < 2; ++i) {
            world.JobFile("daily.status", "CurrentTask=" + task + "\r\nProgress=" + std::to_string(percent) + "\r\n");
            popup.PollJobs();
        }
    }

    TrayWorld world;
    Core::Platform::NamedLock engine{kJobLockName};
    TStatusPopup popup{world.Folders(), {}};
};

TEST_F(TrayPopup, AStatusFileIsShownAndDeleted) {
    world.JobFile("daily.xml", "<node name=\"daily\">\r\n</node>\r\n");
    world.JobFile("daily.status", "currenttask=Copying Files\r\nProgress=42\r\nSeconds=3\r\n");
    popup.PollJobs();
    EXPECT_FALSE(world.HasJobFile("daily.status"));
    EXPECT_EQ(popup.JobName(), "daily");
    EXPECT_EQ(popup.CurrentTask(), "Copying Files");
    EXPECT_EQ(popup.Progress(), 42);
    EXPECT_EQ(popup.Countdown(), TStatusPopup::kFollowTicks);
    EXPECT_FALSE(popup.isVisible());  // the next status shows it

    world.JobFile("daily.status", "CurrentTask=Verifying\r\nProgress=many\r\n");
    popup.PollJobs();
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.CurrentTask(), "Verifying");
    EXPECT_EQ(popup.Progress(), 0);
    EXPECT_EQ(world.JobFolder(), popup.JobFolder());
}

// A run whose engine was killed left its last "Copying Files": with no
// engine there, the followed job ends as failed.
TEST_F(TrayPopup, AStatusLeftByAnEngineThatIsGoneEndsTheRunAsFailed) {
    Follow();
    engine.Release();
    world.JobFile("daily.status", "CurrentTask=Copying Files\r\nProgress=42\r\n");
    popup.PollJobs();
    EXPECT_EQ(popup.CurrentTask(), "Failed");
    EXPECT_EQ(popup.Countdown(), TStatusPopup::kEndedTicks);
}

struct AnswerCase {
    const char* name;
    bool ok;
    const char* action;
};

class TrayRequest : public TrayPopup, public testing::WithParamInterface<AnswerCase> {};

TEST_P(TrayRequest, TheAnswerGoesToTheJobsActionFile) {
    world.JobFile("weekly.request", "Title=Next disc\r\nRequest=Insert disc 2\r\n");
    bool goneBeforeAsking = false;
    QString asked;
    popup.SetAskUser([&](const QString& title, const QString& text) {
        goneBeforeAsking = !world.HasJobFile("weekly.request");
        asked = title + "|" + text;
        return GetParam().ok;
    });
    popup.PollJobs();
    EXPECT_TRUE(goneBeforeAsking);
    EXPECT_EQ(asked, "Next disc|Insert disc 2");
    EXPECT_EQ(CoreTest::ReadFile(world.JobFolder() + "weekly.action"), GetParam().action);
}

INSTANTIATE_TEST_SUITE_P(Answers, TrayRequest,
                         testing::Values(AnswerCase{"Ok", true, "Action=Continue\r\n"},
                                         AnswerCase{"Cancel", false, "Action=Stop\r\n"}),
                         [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// Between two writes of the engine the status file is missing (this tray
// deleted the last one), and only the job file and the writer's temporary
// file lie in the folder: the job is still followed.
TEST_F(TrayPopup, APollWithoutAStatusFileKeepsTheFollowedJob) {
    Follow();
    ASSERT_TRUE(popup.isVisible());
    world.JobFile("daily.xml", "<node name=\"daily\">\r\n</node>\r\n");
    world.JobFile("daily.status.4711.tmp", "CurrentTask=Copy");
    world.JobFile("zzz.txt", "");
    for (int i = 0; i < 3; ++i) popup.PollJobs();
    EXPECT_EQ(popup.Countdown(), TStatusPopup::kFollowTicks - 3);
    EXPECT_EQ(popup.JobName(), "daily");
    EXPECT_EQ(popup.CurrentTask(), "Copying Files");
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(world.HasJobFile("daily.status.4711.tmp")) << "the writer's file is left to the writer";
}

// A followed run whose engine goes without a last status (killed, the job
// lock free) ends as failed at the next poll; a backup that hands on to its
// verify run is still followed while the verify run starts.
struct GoneCase {
    const char* name;
    const char* task;   // the run's last status
    const char* shown;  // after the engine has gone
    int countdown;
};

class TrayEngineGone : public TrayPopup, public testing::WithParamInterface<GoneCase> {};

TEST_P(TrayEngineGone, TheNextPollEndsTheRunUnlessItHandsOn) {
    Follow(GetParam().task);
    popup.PollJobs();  // no status, the engine still there
    EXPECT_EQ(popup.CurrentTask(), GetParam().task);
    engine.Release();
    popup.PollJobs();
    EXPECT_EQ(popup.CurrentTask(), GetParam().shown);
    EXPECT_EQ(popup.Countdown(), GetParam().countdown);
    EXPECT_TRUE(popup.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Tasks, TrayEngineGone,
    testing::Values(GoneCase{"Copying", "Copying Files", "Failed", TStatusPopup::kEndedTicks},
                    GoneCase{"Starting", "Starting Backup", "Failed", TStatusPopup::kEndedTicks},
                    GoneCase{"HandingOnToItsVerifyRun", "Starting Verify", "Starting Verify",
                             TStatusPopup::kFollowTicks - 2}),
    [](const testing::TestParamInfo<GoneCase>& info) { return info.param.name; });

// The end shows however the popup stands (not yet shown, shown, dismissed),
// and a run's end alone, with no run followed, starts nothing.
struct EndCase {
    const char* name;
    int statusesBefore;
    bool dismissed;
    int countdown;
    bool shown;
};

class TrayEnd : public TrayPopup, public testing::WithParamInterface<EndCase> {};

TEST_P(TrayEnd, TheJobsEndStopsFollowingIt) {
    for (int i = 0; i < GetParam().statusesBefore; ++i) {
        world.JobFile("daily.status", "CurrentTask=Copying Files\r\n");
        popup.PollJobs();
    }
    if (GetParam().dismissed) {
        popup.Minimise();
        ASSERT_TRUE(WaitFor([&] { return !popup.isVisible(); }));
        ASSERT_TRUE(popup.Dismissed());
    }
    world.JobFile("daily.status", "CurrentTask=Failed\r\n");
    popup.PollJobs();
    EXPECT_EQ(popup.Countdown(), GetParam().countdown);
    EXPECT_EQ(popup.isVisible(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Ends, TrayEnd,
                         testing::Values(EndCase{"NotFollowed", 0, false, 0, false},
                                         EndCase{"NotYetShown", 1, false, TStatusPopup::kEndedTicks, true},
                                         EndCase{"Shown", 2, false, TStatusPopup::kEndedTicks, true},
                                         EndCase{"Dismissed", 2, true, TStatusPopup::kEndedTicks, true}),
                         [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// The bar through a run: the engine's percentage while it copies, never
// full before the end (a run read past a stale estimate gives more than
// 100), and full at "Done", whose status carries no percentage; a step's
// own percentage (an erase) is its own.
struct BarCase {
    const char* name;
    const char* status;
    int bar;
};

class TrayBar : public TrayPopup, public testing::WithParamInterface<BarCase> {};

TEST_P(TrayBar, ShowsTheRunsShareAndIsFullOnlyAtTheEnd) {
    Follow();
    world.JobFile("daily.status", GetParam().status);
    popup.PollJobs();
    EXPECT_EQ(popup.Progress(), GetParam().bar);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, TrayBar,
    testing::Values(BarCase{"Copying", "CurrentTask=Copying Files\r\nProgress=57\r\nBytesRead=5700\r\n", 57},
                    BarCase{"PastAStaleEstimate", "CurrentTask=Copying Files\r\nProgress=113\r\nBytesRead=354418688\r\n", 99},
                    BarCase{"AHundredBeforeTheEnd", "CurrentTask=Copying Files\r\nProgress=100\r\nBytesRead=9000\r\n", 99},
                    BarCase{"AStepDone", "CurrentTask=Erasing disc\r\nProgress=100\r\n", 100},
                    BarCase{"Done", "CurrentTask=Done\r\nFilesRead=3\r\n", 100},
                    BarCase{"Failed", "CurrentTask=Failed\r\n", 0}),
    [](const testing::TestParamInfo<BarCase>& info) { return info.param.name; });

TEST_F(TrayPopup, AnEndedJobShowsAndFadesOut) {
    Follow();
    world.JobFile("daily.status", "CurrentTask=Done\r\nProgress=100\r\n");
    popup.PollJobs();
    EXPECT_EQ(popup.Countdown(), TStatusPopup::kEndedTicks);
    EXPECT_TRUE(popup.isVisible());
    popup.Start();
    ASSERT_TRUE(WaitFor([&] { return popup.Alpha() == 255; }));
    const auto shown = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return !popup.isVisible() && popup.JobName() == "No Job Running"; }));
    EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(2000));
    EXPECT_EQ(popup.CurrentTask(), "N/A");
    EXPECT_EQ(popup.Progress(), 0);
    EXPECT_EQ(popup.Countdown(), 0);
}

TEST_F(TrayPopup, AClickOnTheIconShowsThePopupAndAnotherFadesItOut) {
    auto* icon = popup.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), "Cairnstow Status Monitor");
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(popup.Dismissed());  // opened by hand: the polling leaves it alone
    ASSERT_TRUE(WaitFor([&] { return popup.Alpha() == 255; }));
    popup.PollJobs();
    EXPECT_TRUE(popup.isVisible());
    emit icon->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(WaitFor([&] { return !popup.isVisible(); }));
    EXPECT_EQ(popup.Alpha(), 0);
    EXPECT_FALSE(popup.Dismissed());  // no job was followed
}

TEST_F(TrayPopup, StaysSilentWhileTheMainProgramsWindowIsOpen) {
    Core::Platform::NamedLock window("Global\\Cairnstow GUI Process");
    ASSERT_TRUE(window.TryAcquire());
    world.JobFile("daily.status", "CurrentTask=Copying Files\r\nProgress=5\r\n");
    world.JobFile("weekly.request", "Title=t\r\nRequest=r\r\n");
    popup.SetAskUser([](const QString&, const QString&) {
        ADD_FAILURE() << "asked while the main program's window is open";
        return true;
    });
    for (int i = 0; i < 3; ++i) popup.PollJobs();
    EXPECT_TRUE(world.HasJobFile("daily.status"));
    EXPECT_TRUE(world.HasJobFile("weekly.request"));
    EXPECT_EQ(popup.JobName(), "No Job Running");
    EXPECT_FALSE(popup.isVisible());
    window.Release();
    popup.SetAskUser([](const QString&, const QString&) { return true; });
    popup.PollJobs();
    popup.PollJobs();
    EXPECT_FALSE(world.HasJobFile("daily.status"));
    EXPECT_FALSE(world.HasJobFile("weekly.request"));
}

struct FolderCase {
    const char* name;
    const char* settings;
    const char* folder;  // "<p>" the program folder, "<d>" the data folder
};

class TrayJobFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(TrayJobFolder, ComesFromTheSettingWithItsVariables) {
    const Tray::Folders folders{"/opt/cw/", "/home/ann/.local/share/Morvane/Cairnstow/2"};
    std::vector<Core::SettingsLine> settings;
    if (*GetParam().settings != '\0') {
        const std::string line = GetParam().settings;
        settings.push_back({Core::MString(line.substr(0, line.find('=')).c_str()),
                            Core::MString(line.substr(line.find('=') + 1).c_str()), true});
    }
    std::string expected = GetParam().folder;
    if (expected.starts_with("<p>")) expected.replace(0, 3, folders.program);
    if (expected.starts_with("<d>")) expected.replace(0, 3, folders.data);
    EXPECT_EQ(Tray::JobFolder(settings, folders), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TrayJobFolder,
    testing::Values(FolderCase{"DataFolder", "job_dir=%APPDATA%/jobs", "<d>/jobs/"},
                    FolderCase{"ProgramFolder", "JOB_DIR=%CAIRNSTOW%jobs", "<p>jobs/"},
                    FolderCase{"DoubledSeparators", "job_dir=%APPDATA%///jobs//", "<d>/jobs/"},
                    FolderCase{"Plain", "job_dir=/srv/jobs", "/srv/jobs/"},
                    FolderCase{"Missing", "", ""}, FolderCase{"Empty", "job_dir=", ""}),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

}  // namespace
