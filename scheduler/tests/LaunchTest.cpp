// Launches through the service control library: the command line, the
// account and the lines, with a stand-in library that records its calls.
#include "Platform/System.h"
#include "ScopedEnvironment.h"
#include "ScheduleTestSupport.h"
#include "Schedule_Manager.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager->service_library((Core::Platform::ExecutableFolder() + "testplugins/scheduler/libcwsvcctl.so").c_str());
        manager->default_executable("/opt/cairnstow/cwjob");
        SchedTest::ClearLines();
    }
    void TearDown() override {
        manager->service_library(nullptr);
        manager->shutdown();
    }
    // Launches a now schedule of these options at once.
    Schedule* Launch(const std::vector<std::pair<const char*, const char*>>& options) {
        Schedule* schedule = manager->create_schedule("now");
        for (const auto& [key, value] : options) schedule->SetOption(key, value);
        // The launch runs as the owner's account, so the owner has to be set before executing.
        schedule->set_owner(::getuid());
        // A refused or failed launch returns 0 as well, so the tests have to look at the log and
        // the lines to learn the outcome.
        EXPECT_EQ(schedule->execute_schedule(), 0);
        return schedule;
    }
    // Needs an entry for the current user in the account database. The name is copied out because
    // getpwuid may reuse its storage on the next call.
    static std::string Me() { return ::getpwuid(::getuid())->pw_name; }

    Schedule_Manager* manager = Schedule_Manager::instance();
    CoreTest::TempFolder folder;
    // Members are built from top to bottom: the log path needs the folder, and the variable below
    // needs the path.
    const std::string log = folder / "launches";
    CoreTest::ScopedEnvironment logTo{"CWTEST_LAUNCH_LOG", log.c_str()};
    CoreTest::ScopedEnvironment result{"CWTEST_LAUNCH_RESULT", nullptr};
};

TEST_F(LaunchTest, CommandLineIsTheQuotedProgramAndTheArgs) {
    Schedule* schedule = Launch({{"type", "now"}, {"args", "\"My Job.xml\" -r500"}});
    Launch({{"type", "now"}, {"process", "/opt/other/tool"}, {"args", "x.xml -r001"}});
    Launch({{"type", "now"}});
    // A log line is the command line, a bar and the account. Only the program is quoted by the
    // launch; the args keep their own quotes, and without args no blank follows the program.
    EXPECT_EQ(CoreTest::ReadFile(log), "\"/opt/cairnstow/cwjob\" \"My Job.xml\" -r500|" + Me() +
                                           "\n\"/opt/other/tool\" x.xml -r001|" + Me() + "\n\"/opt/cairnstow/cwjob\"|" +
                                           Me() + "\n");
    EXPECT_NE(SchedTest::Lines().find(std::string("Schedule::execute_win32_schedule() [") + schedule->unique_id() +
                                      "] Launching <\"/opt/cairnstow/cwjob\" \"My Job.xml\" -r500> as {" + Me() + "}\n"),
              std::string::npos)
        << SchedTest::Lines();
    EXPECT_NE(SchedTest::Lines().find(std::string("Schedule::activate() [") + schedule->unique_id() +
                                      "] No more schedules....\n"),
              std::string::npos)
        << "a run request has run";
}

TEST_F(LaunchTest, AnAccountIsHonouredOnlyWhenItNamesTheOwner) {
    Launch({{"type", "now"}, {"args", "own.xml -r001"}, {"impersonate", Me().c_str()}});
    Schedule* foreign = Launch({{"type", "now"}, {"args", "a.xml -r001"}, {"impersonate", "someone-else"}});
    // The log holds one line for two launches, so the refusal comes before the library is called.
    EXPECT_EQ(CoreTest::ReadFile(log), "\"/opt/cairnstow/cwjob\" own.xml -r001|" + Me() + "\n")
        << "the foreign account is not launched at all";
    EXPECT_NE(SchedTest::Lines().find(std::string("Schedule::execute_win32_schedule() [") + foreign->unique_id() +
                                      "] refusing to launch as {someone-else}: the job file belongs to {" + Me() +
                                      "}!\n"),
              std::string::npos)
        << SchedTest::Lines();
    EXPECT_NE(SchedTest::Lines().find("Scheduler::execute_schedule() Operation not permitted!\n"), std::string::npos);
}

TEST_F(LaunchTest, AFailedLaunchIsWrittenWithItsText) {
    // Lasts for this test only. 13 is EACCES, which gives the text "Permission denied".
    CoreTest::ScopedEnvironment refused("CWTEST_LAUNCH_RESULT", "13");
    Launch({{"type", "now"}, {"args", "a.xml -r001"}});
    EXPECT_NE(SchedTest::Lines().find("Scheduler::execute_schedule() Permission denied!\n"), std::string::npos)
        << SchedTest::Lines();
}

TEST_F(LaunchTest, WithoutTheLibraryTheLaunchFailsWithItsLine) {
    // Replaces the path from SetUp with one in the test's empty folder, so loading must fail.
    manager->service_library((folder / "libcwsvcctl.so").c_str());
    Launch({{"type", "now"}, {"args", "a.xml -r001"}});
    EXPECT_NE(SchedTest::Lines().find("Scheduler::execute_win32_schedule() - LoadLibrary (libcwsvcctl.so) failed - "),
              std::string::npos);
    EXPECT_NE(SchedTest::Lines().find("Scheduler::execute_schedule() No such file or directory!\n"), std::string::npos)
        << SchedTest::Lines();
}

// The callbacks capture nothing and need a variable outside the test to report through. 99 is
// neither success nor the expected 1, so a callback that never ran would be noticed.
unsigned long postLaunchResult = 99;

TEST_F(LaunchTest, APreLaunchCallbackCancelsAndThePostLaunchCallbackHearsTheResult) {
    Schedule* schedule = manager->create_schedule("now");
    schedule->SetOption("args", "a.xml -r001");
    schedule->OnPreLaunch([](int& cancel, Schedule*) { cancel = 1; });
    schedule->OnPostLaunch([](unsigned long result, Schedule*) { postLaunchResult = result; });
    EXPECT_EQ(schedule->execute_schedule(), 0);
    // The callback after the launch is called even though nothing ran, and a cancelled launch
    // reaches it as 1.
    EXPECT_EQ(postLaunchResult, 1u);
    EXPECT_EQ(CoreTest::ReadFile(log), "") << "nothing is launched";
    EXPECT_NE(SchedTest::Lines().find("Scheduler::execute_schedule() Launch cancelled!\n"), std::string::npos);
}

}  // namespace
