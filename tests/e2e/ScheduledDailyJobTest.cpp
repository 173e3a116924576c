// A daily schedule due a few seconds ahead, through the staged scheduler
// service (installed and started on its plain back end) and the staged job
// program: the job file as a person writes it by hand (its Schedule node after
// Sources, Targets and Settings) and as the editor saves it (nodes by name).
// The job runs at its time, backs up its source, records its run, and runs
// in its user's own runtime folder.
#include "JobWorld.h"
#include "WorldService.h"

#include "JobFile.h"
#include "JobNode.h"
#include "OwnPidNamespace.h"
#include "Platform/System.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

constexpr char kJobName[] = "Nightly";

struct JobFileForm {
    const char* name;
    bool savedByTheEditor;
};
void PrintTo(const JobFileForm& form, std::ostream* out) { *out << form.name; }

// The settings lines the scheduler reads, as the shipped settings file holds
// them (a fresh data folder starts as a copy of it).
std::string ShippedSchedulerLines() {
    std::istringstream shipped(CoreTest::ReadFile(Core::Platform::ExecutableFolder() + "cairnstow.ini"));
    std::string lines;
    for (std::string line; std::getline(shipped, line);)
        if (line.rfind("scheduler/", 0) == 0) lines += line + "\n";
    return lines;
}

// The user's runtime folder as the system makes it at his login, on a /run/user
// of this case's own mount namespace: false when none can be made here (the
// job's runtime folder is then left unchecked; the rule's cases are the
// service layer's own).
bool MakeOwnRuntimeFolder(const std::string& folder) {
    if (::mount("tmpfs", "/run/user", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1m") != 0) return false;
    return ::mkdir(folder.c_str(), 0700) == 0;
}

class ScheduledDailyJob : public ::testing::TestWithParam<JobFileForm> {};

TEST_P(ScheduledDailyJob, RunsAtItsTimeInItsUsersRuntimeFolder) {
    // The service looks for its users' desktop shells by name.
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    JobWorld world;
    // What the install and the first start record: the data folder and the
    // main program in the machine registry, the scheduler's settings.
    E2E::WorldService service(world);
    std::ofstream(world.DataDir() + "/cairnstow.ini", std::ios::binary | std::ios::app) << ShippedSchedulerLines();
    const std::string runtime = std::string("/run/user/") + std::to_string(::geteuid());
    const bool runtimeMade = MakeOwnRuntimeFolder(runtime);

    E2E::WriteSampleFile(world.Path("src/a.txt"), 3000, 1);
    E2E::WriteSampleFile(world.Path("src/sub/b.bin"), 50000, 2);
    // The before-command shows the environment the job runs in.
    world.WriteScript("seen.cmd", "#!/bin/sh\nprintf '%s' \"${XDG_RUNTIME_DIR-<unset>}\" > '" +
                                      world.Path("runtime.txt") + "'\n");

    ASSERT_TRUE(service.Start()) << service.ActionsOutput() << service.Output();
    auto output = [&] { return service.Output(); };

    const time_t due = std::time(nullptr) + 5;
    JobText job(kJobName);
    job.Include(world.Path("src"))
        .Set("Targets/001/Location", "file://" + world.Path("out"))
        .Set("Targets/001/Format", "NATIVE")
        .Set("Settings/Actions/ExecBeforeBackup", "\"seen.cmd;;min_time=0\"")
        .Set("Schedule/001/Type", "Daily")
        .Set("Schedule/001/StartTime", E2E::HourMinuteSecond(due))
        .Set("Schedule/001/BeginDate", "2000-01-01")
        .Set("Schedule/001/EndDate", "2100-01-01")
        .Set("Schedule/001/Weekdays", "1")
        .Set("Schedule/001/Weekends", "1")
        .Set("Schedule/001/Args", std::string(kJobName) + ".xml -r001");
    const std::string path = world.JobDir() + "/" + kJobName + ".xml";
    if (GetParam().savedByTheEditor) {
        const JobNodeRef jobs(new JobNode("jobs", NodeRef()));
        LoadJobText(jobs, job.Text(), Core::MString(path.c_str()), Core::MString(kJobName));
        const JobNodeRef loaded(jobs->FindNode(kJobName, false));
        ASSERT_TRUE(loaded.IsValid());
        SaveJobFile(loaded, Core::MString(path.c_str()));
    } else {
        world.WriteJob(std::string(kJobName) + ".xml", job);
    }
    const std::string written = world.JobFile(std::string(kJobName) + ".xml");
    ASSERT_EQ(written.find("\"Schedule\"") > written.find("\"Settings\""), !GetParam().savedByTheEditor) << written;

    // The service plans the run on reading the file: seconds ahead, not a
    // day ahead (which would mean it was read after the run's time).
    ASSERT_TRUE(E2E::WaitUntil([&] { return output().find("Next Schedule in ") != std::string::npos; })) << output();
    const std::string planned = output().substr(output().find("Next Schedule in ") + 17);
    ASSERT_LE(std::atoi(planned.c_str()), 5) << output();

    const std::string started = std::string("Starting job ") + kJobName + ".xml, verify=0, rule_id=001";
    ASSERT_TRUE(E2E::WaitUntil([&] { return world.LogLine("backup.log", started) >= 0; }, 30000))
        << output() << world.LogText("backup.log") << world.JobFile(std::string(kJobName) + ".xml");
    EXPECT_GE(std::time(nullptr), due) << "it ran early";
    ASSERT_TRUE(E2E::WaitUntil([&] {
        const std::string text = world.JobFile(std::string(kJobName) + ".xml");
        return text.find("CompletionDate") != std::string::npos && world.LogLine("cairnstow.log", "Completed") >= 0;
    }, 60000)) << output() << world.LogText("cairnstow.log") << world.JobFile(std::string(kJobName) + ".xml");
    ASSERT_TRUE(world.WaitForJobsToEnd());

    std::string why;
    EXPECT_TRUE(E2E::SameTree(world.Path("src"), world.Path("out") + world.Path("src"), why)) << why;
    EXPECT_TRUE(fs::exists(world.Path("runtime.txt"))) << "the before-command ran";
    if (runtimeMade) {
        EXPECT_EQ(CoreTest::ReadFile(world.Path("runtime.txt")), runtime)
            << "without a desktop session the job runs in its user's own runtime folder";
        EXPECT_EQ(output().find("XDG_RUNTIME_DIR not set"), std::string::npos) << output();
    }
}

INSTANTIATE_TEST_SUITE_P(JobFiles, ScheduledDailyJob,
                         ::testing::Values(JobFileForm{"WrittenByHand", false}, JobFileForm{"SavedByTheEditor", true}),
                         [](const ::testing::TestParamInfo<JobFileForm>& info) { return std::string(info.param.name); });

}  // namespace
