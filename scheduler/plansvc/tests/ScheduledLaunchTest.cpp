// Jobs that the service launches: a run request, a daily run at its time,
// no run after the engine's completion rewrite or a restart, and who a job
// runs as, with which environment.
#include "ServiceWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>

using ServiceTest::ProgramRun;
using ServiceTest::Record;
using ServiceTest::ServiceWorld;

namespace {

constexpr uid_t kNobody = 65534;

std::string OutputOf(const ProgramRun& run) { return CoreTest::ReadFile(run.outputFile); }

// Ends a console session the test started.
void EndSession(ProgramRun& run) {
    ::kill(run.process.Pid(), SIGTERM);
    // Up to 15 seconds for the session to shut down, so that it does not normally outlive the test
    // that started it.
    run.process.WaitFor(15000);
}

// The struct is copied but its strings are not: they still point into storage that the next
// getpwuid call may overwrite. Use a field at once or copy it into a std::string, as the callers
// below do.
passwd EntryOf(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    return entry ? *entry : passwd{};
}

// Follows one job file through request, run, completion and restart. Each check that nothing runs
// comes after a wait for a line of the service's output, so that silence is not mistaken for a
// result too early.
TEST(ScheduledLaunch, ARunRequestRunsOnceAndNeitherTheCompletionRewriteNorARestartRunsItAgain) {
    ServiceWorld world;
    ASSERT_EQ(world.Run({"--install"}).first, 0);
    ASSERT_EQ(world.Run({"--start"}).first, 0);
    const std::string output = world.ServiceFolder() + "/cwplansvc.out";
    // The job is written only once the watcher's line has appeared, which keeps the start of the
    // service out of the time measured below.
    ASSERT_TRUE(ServiceTest::WaitForText(output, "ScheduleManager::FileMonitorThread()")) << world.ServiceOutput();

    const auto written = std::chrono::steady_clock::now();
    world.WriteJob("My Job.xml", ServiceWorld::RunRequest("My Job"));
    // About two seconds later; the bound is for a loaded machine, far below
    // the schedule's own start time.
    ASSERT_TRUE(world.WaitForRecords(1, 20000)) << world.ServiceOutput();
    EXPECT_LE(std::chrono::steady_clock::now() - written, std::chrono::seconds(20));
    const Record run = world.Records().front();
    // The job gets its bare file name and its schedule number: "-r500" belongs to the nodes under
    // "Schedule/500".
    EXPECT_EQ(run.argv, (std::vector<std::string>{"My Job.xml", "-r500"}));
    EXPECT_EQ(run.uid, ::geteuid());
    EXPECT_EQ(run.folder, "/");
    // Waiting here makes the rewrite below a separate change, coming after the service has dealt
    // with the first version.
    ASSERT_TRUE(ServiceTest::WaitForText(output, "No more schedules....")) << world.ServiceOutput();

    // The engine records the run in the job file when it ends.
    ServiceTest::JobNodes completed = ServiceWorld::RunRequest("My Job");
    // The request itself stays in the file unchanged, so only these completion nodes can keep it
    // from running a second time.
    completed.push_back({"Schedule/500/CompletionDate", "2026-12-15"});
    completed.push_back({"Schedule/500/CompletionTime", "10:00:00"});
    completed.push_back({"LastRun", "2026-12-15 10:00:00"});
    world.WriteJob("My Job.xml", completed);
    // Shows that the service has noticed the rewrite; otherwise the quiet period that follows
    // could merely mean that it had not looked yet.
    ASSERT_TRUE(ServiceTest::WaitForText(output, "Job Change [500] in File [" + world.JobDir() + "/My Job.xml]"))
        << world.ServiceOutput();
    // Success here is the wait running out: 3.5 seconds is longer than the two or so that a launch
    // takes.
    EXPECT_FALSE(world.WaitForRecords(2, 3500)) << "the recorded run runs again:\n" << world.ServiceOutput();

    ASSERT_EQ(world.Run({"--stop"}).first, 0);
    ASSERT_EQ(world.Run({"--start"}).first, 0);
    ASSERT_TRUE(ServiceTest::WaitForText(output, "New Job [500]")) << world.ServiceOutput();
    // The output file is carried over the restart, so it holds one start line from each of the two
    // sessions.
    EXPECT_EQ(ServiceTest::CountText(output, "SESSION START"), 2);
    EXPECT_FALSE(world.WaitForRecords(2, 3500)) << "a restart runs the recorded run again:\n" << world.ServiceOutput();
    EXPECT_EQ(world.Run({"--stop"}).first, 0);
}

TEST(ScheduledLaunch, ADailyScheduleFiresAtItsTimeAndItsStatusLineNamesIt) {
    ServiceWorld world;
    // Four seconds leave room to start the session and check the status file before the job is
    // due.
    time_t due = std::time(nullptr) + 4;
    tm at{};
    ::localtime_r(&due, &at);
    // Started at 23:59:58, the job would be due at 00:00:02 tomorrow, a time of day that has
    // already passed today.
    if (at.tm_hour == 0 && at.tm_min == 0) GTEST_SKIP() << "too close to midnight for a run later today";
    char startTime[16];
    char statusLine[64];
    std::strftime(startTime, sizeof startTime, "%H:%M:%S", &at);
    // A run due on 15 December 2026 at 10:00:04 gives ",001,20261215,100004" and a line feed,
    // which follows the job file's path.
    std::strftime(statusLine, sizeof statusLine, ",001,%Y%m%d,%H%M%S\n", &at);

    world.WriteJob("Daily.xml", ServiceWorld::Daily("Daily", startTime));
    ProgramRun session = world.Start({"--debug"});
    ASSERT_TRUE(ServiceTest::WaitForText(world.StatusFile(), world.JobDir() + "/Daily.xml" + statusLine))
        << CoreTest::ReadFile(world.StatusFile()) << OutputOf(session);
    // The wait above only looks for the line somewhere in the file; this demands that the file
    // hold nothing else.
    EXPECT_EQ(CoreTest::ReadFile(world.StatusFile()), world.JobDir() + "/Daily.xml" + statusLine);
    EXPECT_TRUE(world.Records().empty()) << "it does not run before its time";
    ASSERT_TRUE(world.WaitForRecords(1)) << OutputOf(session);
    // The clock is read after the record has appeared, so a value below due can only mean an early
    // run.
    EXPECT_GE(std::time(nullptr), due) << "it ran early";
    EXPECT_EQ(world.Records().front().argv, (std::vector<std::string>{"Daily.xml", "-r001"}));
    EndSession(session);
}

// A fake desktop shell of a user: a copy of sleep under a name of this
// test's own, with a session environment.
Core::Platform::ChildProcess StartFakeShell(const ServiceWorld& world, const std::string& name, uid_t user) {
    const std::string program = world.Path(name);
    std::filesystem::copy_file("/bin/sleep", program);
    ::chmod(program.c_str(), 0755);
    Core::Platform::StartOptions options;
    options.user = user;
    // The first two variables are expected in root's job; NOT_THIS is a decoy that must not be
    // handed over.
    options.environment = std::vector<std::string>{"DISPLAY=:77", "XDG_RUNTIME_DIR=/run/user/77", "NOT_THIS=1"};
    return Core::Platform::ChildProcess::Start({program, "60"}, options);
}

// Sets up files that must run beside files that must be refused, starts one session over all of
// them, then compares the records and the output. The cases with a second user need root, since
// only root can give files away.
TEST(ScheduledLaunch, AJobRunsAsTheOwnerOfItsFileInHisSessionAndForeignOrUnsafeFilesAreRefused) {
    ServiceWorld world;
    const bool root = ::geteuid() == 0;
    // The process id keeps the name apart from real shells and from other runs of this test.
    const std::string shell = "cwsh" + std::to_string(::getpid());
    // The shell's name comes second, after a comma and a blank, so root's job gets the session
    // only if the list is split and trimmed properly.
    world.WriteSettings({"scheduler/desktop_shells=other-shell, " + shell});
    Core::Platform::ChildProcess fakeShell;
    if (root) {
        // Root's own desktop session, whose variables root's jobs get.
        fakeShell = StartFakeShell(world, shell, 0);
        ASSERT_TRUE(fakeShell.Started()) << fakeShell.StartError();
        // Another user's file in root's job folder is never run, as him or
        // anyone: his jobs are those of his own job folder.
        world.WriteJob("Nobody.xml", ServiceWorld::RunRequest("Nobody"), kNobody);
        world.WriteJob("Root.xml", ServiceWorld::RunRequest("Root"), 0);
        ServiceTest::JobNodes foreign = ServiceWorld::RunRequest("Foreign");
        // The file is root's own but asks to run as somebody else, which is refused at launch and
        // not when the file is opened.
        foreign.push_back({"Schedule/500/Impersonate", EntryOf(kNobody).pw_name});
        world.WriteJob("Foreign.xml", foreign, 0);
    }
    ServiceTest::JobNodes own = ServiceWorld::RunRequest("Own");
    // Naming the file's own owner is allowed, so this job must run.
    own.push_back({"Schedule/500/Impersonate", EntryOf(::geteuid()).pw_name});
    world.WriteJob("Own.xml", own);
    world.WriteJob("Shared.xml", ServiceWorld::RunRequest("Shared"));
    ::chmod((world.JobDir() + "/Shared.xml").c_str(), 0620);
    // The link leads to a file that is accepted under its own name, so the link alone can be the
    // reason for refusing it.
    std::filesystem::create_symlink(world.JobDir() + "/Own.xml", world.JobDir() + "/Linked.xml");

    ProgramRun session = world.Start({"--debug"});
    // Own.xml runs for any user, and Root.xml is added under root.
    ASSERT_TRUE(world.WaitForRecords(root ? 2 : 1)) << OutputOf(session);
    const std::string nobodyName = EntryOf(kNobody).pw_name;
    // The refusal may be printed after the two accepted jobs have left their records, so it is
    // waited for separately.
    ASSERT_TRUE(!root || ServiceTest::WaitForText(session.outputFile, "refusing to launch as {" + nobodyName + "}"))
        << OutputOf(session);
    std::map<std::string, Record> byJob;
    for (const Record& record : world.Records()) byJob[record.argv.front()] = record;

    // The brackets insert an empty Record when the job never ran, so the checks below would then
    // fail on their values. References into a std::map stay valid when "Root.xml" is looked up
    // later.
    const Record& mine = byJob["Own.xml"];
    EXPECT_EQ(mine.uid, ::geteuid());
    EXPECT_EQ(mine.Variable("HOME"), EntryOf(::geteuid()).pw_dir);
    EXPECT_EQ(mine.Variable("XDG_DATA_HOME"), std::string(EntryOf(::geteuid()).pw_dir) + "/.local/share");
    EXPECT_EQ(mine.Variable("PATH"), "/usr/local/bin:/usr/bin:/bin");
    EXPECT_EQ(mine.Variable("CAIRNSTOW_REGISTRY_DIR"), world.Path("registry")) << "the service's own variables pass on";
    EXPECT_EQ(mine.Variable("CAIRNSTOW_SERVICE"), "<unset>");
    EXPECT_EQ(mine.Variable("NOT_THIS"), "<unset>") << "nothing else of the service's environment";
    if (root) {
        const Record& rootJob = byJob["Root.xml"];
        EXPECT_EQ(rootJob.uid, 0u);
        EXPECT_EQ(rootJob.Variable("DISPLAY"), ":77") << "the user's session is handed over";
        EXPECT_EQ(rootJob.Variable("XDG_RUNTIME_DIR"), "/run/user/77");
        EXPECT_EQ(rootJob.Variable("NOT_THIS"), "<unset>");
    }
    const std::string output = OutputOf(session);
    EXPECT_NE(output.find("JobParser::open() refusing [" + world.JobDir() + "/Shared.xml]: writable by group or others!"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("JobParser::open() refusing [" + world.JobDir() + "/Linked.xml]: a symbolic link!"),
              std::string::npos)
        << output;
    if (root) {
        EXPECT_NE(output.find("refusing to launch as {" + nobodyName + "}: the job file belongs to {root}!"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find("JobParser::open() refusing [" + world.JobDir() + "/Nobody.xml]: its owner {" +
                              nobodyName + "} does not own the folder it lies in!"),
                  std::string::npos)
            << output;
    }
    // count is used because, unlike the brackets, it adds no entry for a job that did not run.
    EXPECT_EQ(byJob.count("Shared.xml") + byJob.count("Linked.xml") + byJob.count("Foreign.xml") +
                  byJob.count("Nobody.xml"),
              0u);
    // The map keeps one record for each name, so a job that ran twice shows only in this total.
    EXPECT_EQ(world.Records().size(), root ? 2u : 1u);
    EndSession(session);
    if (fakeShell.Started()) ::kill(fakeShell.Pid(), SIGKILL);
    // The skip stands last so that the checks for the current user have already been made; a
    // failure among them still fails the test.
    if (!root) GTEST_SKIP() << "the other users' cases need root";
}

}  // namespace
