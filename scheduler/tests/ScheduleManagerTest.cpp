// The manager on a job folder of its own: the watcher's lines for saves,
// copies, deletes and renames, the status file, a run request and a kill job.
#include "OwnPidNamespace.h"
#include "Platform/ProcessLauncher.h"
#include "ProcessList.h"
#include "ScheduleTestSupport.h"
#include "Schedule_Manager.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
using SchedTest::CountLines;
using SchedTest::DailySchedule;
using SchedTest::Lines;
using SchedTest::WaitForLine;

// Deadlines of the waits: long enough for a loaded machine.
constexpr auto kWait = 30s;
// The bound of what happens at once: far below the waits it is told from (a
// minute's retry of the watch, a launch an hour or a week ahead), yet no
// slow machine's delay.
constexpr auto kAtOnce = 20s;

class ScheduleManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(jobs);
        SchedTest::ClearLines();
        manager->monitor_path(jobs.c_str());
        manager->status_file(status.c_str());
        manager->default_executable("/opt/cairnstow/cwjob");
    }
    void TearDown() override { manager->shutdown(); }

    void Start() {
        ASSERT_EQ(manager->activate(), 0);
        ASSERT_TRUE(WaitForLine("ScheduleManager::FileMonitorThread()\n", kWait));
        // The watch is set before the folder is listed: once a file that was
        // there has been read, changes are seen.
        SchedTest::SaveJob(jobs + "/ready.xml", DailySchedule("001", "ready"));
        ASSERT_TRUE(WaitForLine("New Job [001] in File [" + jobs + "/ready.xml]", kWait)) << Lines();
        std::filesystem::remove(jobs + "/ready.xml");
        ASSERT_TRUE(WaitForLine("removing schedule [001] of [" + jobs + "/ready.xml]", kWait)) << Lines();
        SchedTest::ClearLines();
    }

    // Waits until the status file reads text.
    bool StatusReads(const std::string& text) {
        for (auto end = std::chrono::steady_clock::now() + kWait; std::chrono::steady_clock::now() < end;) {
            if (CoreTest::ReadFile(status) == text) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::string Event(const std::string& kind, const std::string& name) {
        return "ScheduleManager::FileMonitorThread() File Event <" + kind + "> [" + jobs + "/" + name + "]!\n";
    }

    Schedule_Manager* manager = Schedule_Manager::instance();
    CoreTest::TempFolder folder;
    const std::string jobs = folder / "jobs";
    const std::string status = folder / "scheduler.status";
};

// Tomorrow's date as the status file writes it.
std::string Tomorrow() {
    const SYSTEMTIME next = SystemTimeAddDays(ScheduleClock::Now(), 1);
    char text[16];
    std::snprintf(text, sizeof text, "%04u%02u%02u", next.wYear, next.wMonth, next.wDay);
    return text;
}

// A start time that has passed today (or, just after midnight, runs in the
// coming minutes: then the test waits for the date to settle).
const char* kPassedStartTime = "00:00:00";

TEST_F(ScheduleManagerTest, StartListsTheFolderAndWritesTheStatusFile) {
    SchedTest::SaveJob(jobs + "/Daily.xml", DailySchedule("001", "Daily", kPassedStartTime));
    SchedTest::SaveJob(jobs + "/Never.xml", {{"Schedule/001/Type", "Never"}, {"Schedule/001/StartTime", "10:00:00"},
                                             {"Schedule/001/BeginDate", "2000-01-01"}, {"Schedule/001/EndDate", "2100-01-01"},
                                             {"Schedule/001/Args", "Never.xml -r001"}});
    ASSERT_EQ(manager->activate(), 0);
    ASSERT_TRUE(WaitForLine("New Job [001] in File [" + jobs + "/Never.xml]", kWait)) << Lines();
    EXPECT_TRUE(StatusReads(jobs + "/Daily.xml,001," + Tomorrow() + ",000000\n")) << CoreTest::ReadFile(status);
}

TEST_F(ScheduleManagerTest, SaveCopyRenameAndDeleteGiveTheirLines) {
    Start();
    const std::string daily = jobs + "/Daily.xml";
    SchedTest::SaveJob(daily, DailySchedule("001", "Daily", kPassedStartTime));
    ASSERT_TRUE(WaitForLine("New Job [001] in File [" + daily + "]", kWait)) << Lines();
    EXPECT_TRUE(Lines().find(Event("Rename To", "Daily.xml")) != std::string::npos) << Lines();
    EXPECT_TRUE(StatusReads(daily + ",001," + Tomorrow() + ",000000\n"));

    // A second event of the same kind within a second is one save; after
    // more than a second it is read again.
    SchedTest::ClearLines();
    SchedTest::SaveJob(daily, DailySchedule("001", "Daily", kPassedStartTime));
    ASSERT_TRUE(WaitForLine("ScheduleManager::FileMonitorThread() DUPLICATE EVENT!\n", kWait)) << Lines();
    std::this_thread::sleep_for(1100ms);
    SchedTest::SaveJob(daily, DailySchedule("001", "Daily", kPassedStartTime));
    ASSERT_TRUE(WaitForLine("NO Job Change [001] in File [" + daily + "]", kWait)) << Lines();
    EXPECT_EQ(CountLines("NO Job Change"), 1);

    SchedTest::ClearLines();
    std::filesystem::copy_file(daily, jobs + "/Copy.xml");
    ASSERT_TRUE(WaitForLine("New Job [001] in File [" + jobs + "/Copy.xml]", kWait)) << Lines();
    EXPECT_TRUE(Lines().find(Event("Add", "Copy.xml")) != std::string::npos);
    EXPECT_TRUE(Lines().find(Event("Modified", "Copy.xml")) != std::string::npos);

    SchedTest::ClearLines();
    std::filesystem::rename(jobs + "/Copy.xml", jobs + "/Renamed.xml");
    ASSERT_TRUE(WaitForLine("New Job [001] in File [" + jobs + "/Renamed.xml]", kWait)) << Lines();
    EXPECT_TRUE(Lines().find(Event("Rename From", "Copy.xml")) != std::string::npos);
    EXPECT_TRUE(Lines().find("removing schedule [001] of [" + jobs + "/Copy.xml]") != std::string::npos);
    EXPECT_TRUE(StatusReads(daily + ",001," + Tomorrow() + ",000000\n" + jobs + "/Renamed.xml,001," + Tomorrow() +
                            ",000000\n"))
        << CoreTest::ReadFile(status);

    SchedTest::ClearLines();
    std::filesystem::remove(daily);
    ASSERT_TRUE(WaitForLine("ScheduleManager::FileMonitorThread() removing schedule [001] of [" + daily + "]\n", kWait));
    EXPECT_TRUE(Lines().find(Event("Removed", "Daily.xml")) != std::string::npos);
    EXPECT_TRUE(StatusReads(jobs + "/Renamed.xml,001," + Tomorrow() + ",000000\n"));
    EXPECT_EQ(CountLines("New Job"), 0);
}

TEST_F(ScheduleManagerTest, OnlyNamesEndingInXmlAreJobFiles) {
    Start();
    const std::vector<std::string> names = {"plainxml", "UPPER.XML", "other.xml.bak"};
    for (const std::string& name : names) SchedTest::SaveJob(jobs + "/" + name, DailySchedule("001", "x"));
    ASSERT_TRUE(WaitForLine("New Job [001] in File [" + jobs + "/plainxml]", kWait));
    ASSERT_TRUE(WaitForLine("New Job [001] in File [" + jobs + "/UPPER.XML]", kWait));
    SchedTest::SaveJob(jobs + "/last.xml", DailySchedule("001", "x"));
    ASSERT_TRUE(WaitForLine("New Job [001] in File [" + jobs + "/last.xml]", kWait));
    EXPECT_EQ(Lines().find("other.xml.bak"), std::string::npos);
}

TEST_F(ScheduleManagerTest, ARunRequestLaunchesOnceAboutTwoSecondsLater) {
    Start();
    const std::string job = jobs + "/Request.xml";
    const auto written = std::chrono::steady_clock::now();
    SchedTest::SaveJob(job, {{"Schedule/500/Type", "Now"}, {"Schedule/500/StartTime", "10:00:00"},
                             {"Schedule/500/BeginDate", "2000-01-01"}, {"Schedule/500/EndDate", "2100-01-01"},
                             {"Schedule/500/Args", "Request.xml -r500"}});
    ASSERT_TRUE(WaitForLine("Schedule::execute_win32_schedule() [", kWait)) << Lines();
    const auto launched = std::chrono::steady_clock::now();
    // A second to the run and 1024 ms before the launch; a busy machine adds.
    EXPECT_GE(launched - written, 1900ms);
    EXPECT_LE(launched - written, kAtOnce);
    ASSERT_TRUE(WaitForLine("No more schedules....", kWait)) << Lines();
    EXPECT_TRUE(Lines().find("Launching <\"/opt/cairnstow/cwjob\" Request.xml -r500>") != std::string::npos) << Lines();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(CountLines("Schedule::execute_schedule() ["), 1);
    EXPECT_TRUE(StatusReads("")) << "a run request that has run has no next run";
}

TEST_F(ScheduleManagerTest, KillJobEndsTheJobRunnerOfItsOwnerAndIsDeleted) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    // A kill job ends the first job runner of its file's owner, so the
    // owner here is a user whose only job runner is this test's: other
    // tests and other people's runs on this machine go on.
    if (::geteuid() != 0) GTEST_SKIP() << "a job runner of this test's own needs another user, so root";
    constexpr uid_t kNobody = 65534;
    Start();
    ::chmod(folder.Path().c_str(), 0755);
    const std::string runner = folder / "cwjob";
    std::filesystem::copy_file("/bin/sleep", runner);
    ::chmod(runner.c_str(), 0755);
    Core::Platform::StartOptions asNobody;
    asNobody.user = kNobody;
    Core::Platform::ChildProcess child = Core::Platform::ChildProcess::Start({runner, "60"}, asNobody);
    ASSERT_TRUE(child.Started());
    Process::Entry found;
    for (int i = 0; i < 1500 && !Process::FindFirst("cwjob", kNobody, found); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(found.pid, child.Pid()) << "another job runner of that user runs";

    // The tray's kill-job file, line by line, given to its owner before it
    // is moved into the job folder.
    const std::string written = folder / "_kill.new";
    CoreTest::WriteFile(written,
                         "<node name=\"_kill\">\r\n  <node name=\"Schedule\">\r\n    <node name=\"001\">\r\n"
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
                         "    </node>\r\n  </node>\r\n</node>\r\n");
    ASSERT_EQ(::chown(written.c_str(), kNobody, kNobody), 0);
    // The user's tray writes it into the user's own job folder.
    ASSERT_EQ(::chown(jobs.c_str(), kNobody, kNobody), 0);
    std::filesystem::rename(written, jobs + "/_kill.xml");
    EXPECT_TRUE(child.WaitFor(30000)) << Lines();
    EXPECT_EQ(child.ExitCode(), 128 + 15) << "ended politely";
    ASSERT_TRUE(WaitForLine("removing schedule [001] of [" + jobs + "/_kill.xml]", kWait)) << Lines();
    EXPECT_FALSE(std::filesystem::exists(jobs + "/_kill.xml"));
    EXPECT_TRUE(Lines().find("Schedule::execute_killer_schedule() [") != std::string::npos);
}

TEST_F(ScheduleManagerTest, AFolderThatCannotBeWatchedIsReported) {
    std::filesystem::remove(jobs);
    ASSERT_EQ(manager->activate(), 0);
    EXPECT_TRUE(WaitForLine("Error 2 trying to monitor directory! [No such file or directory]\n", kWait)) << Lines();
    const auto start = std::chrono::steady_clock::now();
    manager->shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kAtOnce) << "shutdown does not wait for the retry";
    EXPECT_TRUE(WaitForLine("ScheduleManager::FileMonitorThread() Thread Shutdown Complete\n", kWait));
}

TEST_F(ScheduleManagerTest, AClockSetBackDoesNotFireARunEarly) {
    SchedTest::FixedClock clock(SchedTest::At("2026-12-15 09:59:58"));
    Schedule* daily = manager->create_schedule("daily");
    for (const auto& [key, value] : {std::pair{"starttime", "10:00:00"}, {"weekdays", "1"}, {"weekends", "1"}})
        daily->SetOption(key, value);
    ASSERT_EQ(daily->activate(), 0);
    EXPECT_TRUE(WaitForLine("Next Schedule in 2 seconds...\n", kWait));
    // The clock goes back an hour before the wait ends: the launcher looks
    // at it again and waits on instead of launching.
    clock.Set(SchedTest::At("2026-12-15 09:00:00"));
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(CountLines("Schedule::execute_schedule() ["), 0) << Lines();
    const auto released = std::chrono::steady_clock::now();
    daily->release();
    EXPECT_LT(std::chrono::steady_clock::now() - released, kAtOnce);
}

TEST_F(ScheduleManagerTest, ReleasingAWaitingScheduleEndsItsLauncherAtOnce) {
    Schedule* weekly = manager->create_schedule("weekly");
    weekly->SetOption("starttime", "00:00:00");
    weekly->SetOption("daysoftheweek", "0123456");
    weekly->SetOption("jobfile", "/nowhere.xml");
    ASSERT_EQ(weekly->schedule_time(SystemTimeAddDays(ScheduleClock::Now(), 7)), 0);
    ASSERT_TRUE(WaitForLine(std::string("Schedule::OnScheduleActivate() [") + weekly->unique_id() + "]\n", kWait));
    const auto start = std::chrono::steady_clock::now();
    weekly->release();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kAtOnce);
    EXPECT_EQ(CountLines("execute_schedule"), 0);
}

}  // namespace
