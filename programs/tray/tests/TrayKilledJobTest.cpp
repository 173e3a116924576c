// The tray following a run of the staged job program that is killed
// (SIGKILL) while it copies: the engine leaves no last status, and the tray
// shows the run as failed at its next poll, as the status page does.
#include "JobWorld.h"
#include "OwnPidNamespace.h"
#include "TrayTestSupport.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using TrayTest::WaitFor;

TEST(TrayKilledJob, ARunKilledWhileCopyingShowsFailedAtTheNextPoll) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    E2E::JobWorld world;
    for (unsigned i = 0; i < 3; ++i) E2E::WriteSampleFile(world.Path("src/f" + std::to_string(i)), 100000, i);
    E2E::JobText job = E2E::PlainBackup(world, world.Path("src"));
    // Held in "Copying Files" before its first file, writing no more status.
    E2E::PauseBeforeTheFirstFile(world, job, "daily");
    world.WriteJob("daily.xml", job);
    std::filesystem::create_directories(world.Path("program"));
    TStatusPopup popup({world.Path("program/"), world.DataDir()}, {});

    Core::Platform::ChildProcess run = world.StartJob({"daily.xml"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitFor(
        [&] {
            popup.PollJobs();
            return popup.CurrentTask() == "Copying Files" && !std::filesystem::exists(world.JobDir() + "/daily.action");
        },
        60000))
        << "the run never paused while copying: " << popup.CurrentTask().toStdString();
    ::kill(run.Pid(), SIGKILL);
    run.Wait();

    popup.PollJobs();
    EXPECT_EQ(popup.CurrentTask(), "Failed");
    EXPECT_EQ(popup.Countdown(), TStatusPopup::kEndedTicks);
    EXPECT_TRUE(popup.isVisible());
}

}  // namespace
