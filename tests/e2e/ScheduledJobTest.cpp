// A run request through the staged scheduler service and the staged job
// program: the service launches cwjob once, the backup lands in its target
// and the engine's record of the run starts nothing more.
#include "JobWorld.h"

#include "ObjectRegistry/DataFolder.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/RegistryStore.h"
#include "Platform/System.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <ctime>
#include <filesystem>
#include <fstream>

using E2E::JobText;
using E2E::JobWorld;

namespace {

// Adds whole days as seconds to the current time and formats the local date as YYYY-MM-DD; Day(0)
// is today. The ten characters and their terminator fit in text.
std::string Day(int plusDays) {
    const time_t when = std::time(nullptr) + plusDays * 86400;
    tm local{};
    ::localtime_r(&when, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(ScheduledJob, ARunRequestBacksUpThroughTheJobProgramOnce) {
    JobWorld world;
    const std::string dataFolder = world.Path("common/Morvane/Cairnstow/2");
    Core::Platform::RegistryStore machine(Core::Platform::RegistryHive::LocalMachine);
    machine.SetValue(Core::kDataFolderKey, Core::kDataFolderValue, Core::Platform::RegistryValue::FromString(dataFolder));
    machine.SetValue(Core::kDataFolderKey, "path",
                     Core::Platform::RegistryValue::FromString(Core::Platform::ExecutableFolder() + "cwmain"));
    // Appending keeps what the ini file already holds, and binary mode writes the \r\n as given.
    // The temporary stream closes at the end of this statement, so both lines are on disk before
    // the service starts.
    std::ofstream(dataFolder + "/cairnstow.ini", std::ios::binary | std::ios::app)
        << "scheduler/default_process=%CAIRNSTOW%cwjob\r\nscheduler/status_file=%APPDATA%/status.txt\r\n";

    E2E::WriteSampleFile(world.Path("src/a.txt"), 3000, 1);
    E2E::WriteSampleFile(world.Path("src/sub/b.bin"), 50000, 2);
    JobText job("nightly");
    // The dates span today and tomorrow, so passing midnight during the test does not leave the
    // window. The number 500 comes back in the -r500 argument and in the "Job Change [500]" line
    // awaited below.
    job.Set("Schedule/500/Type", "Now")
        .Set("Schedule/500/BeginDate", Day(0))
        .Set("Schedule/500/EndDate", Day(1))
        .Set("Schedule/500/StartTime", "00:00:00")
        .Set("Schedule/500/Args", "nightly.xml -r500")
        .Set("Targets/001/Location", "file://" + world.Path("out"))
        .Set("Targets/001/File", "backup.cwa")
        .Set("Targets/001/Format", "cwa")
        .Set("Settings/Compression/CompressionLevel", "Normal")
        .Set("Settings/Security/SecurityLevel", "None")
        .Include(world.Path("src"));

    Core::Platform::StartOptions options;
    options.outputFile = world.Path("cwplansvc.out");
    Core::Platform::ChildProcess service =
        Core::Platform::ChildProcess::Start({Core::Platform::ExecutableFolder() + "cwplansvc", "--debug"}, options);
    ASSERT_TRUE(service.Started());
    // A session that a failed check leaves running is ended with the test.
    struct EndsTheSession {
        // A failed ASSERT returns from the test at once, so only a destructor can still stop the
        // service. Being declared after service, this object is destroyed first, while the
        // reference is valid; after a normal end it finds the process finished and does nothing.
        Core::Platform::ChildProcess& process;
        ~EndsTheSession() {
            if (!process.Started() || process.IsFinished()) return;
            ::kill(process.Pid(), SIGTERM);
            process.WaitFor(15000);
        }
    } ending{service};
    auto output = [&] { return CoreTest::ReadFile(world.Path("cwplansvc.out")); };
    // The job file is written only after this line appears, so it reaches a service that is
    // already running.
    ASSERT_TRUE(E2E::WaitUntil([&] { return output().find("ScheduleManager::FileMonitorThread()") != std::string::npos; }))
        << output();
    world.WriteJob("nightly.xml", job);

    ASSERT_TRUE(E2E::WaitUntil([&] {
        const std::string text = world.JobFile("nightly.xml");
        return text.find("CompletionDate") != std::string::npos && text.find("LastRun") != std::string::npos;
    }, 60000)) << output() << world.LogText("cairnstow.log") << world.LogText("errors.log") << world.JobFile("nightly.xml");
    ASSERT_TRUE(world.WaitForJobsToEnd());
    EXPECT_TRUE(std::filesystem::exists(world.Path("out/backup.cwa"))) << world.LogText("cairnstow.log");
    // Seeing this line first makes the 3500 ms below start after the service has noticed the job.
    ASSERT_TRUE(E2E::WaitUntil([&] { return output().find("Job Change [500]") != std::string::npos; })) << output();
    // A second run would start about two seconds after the rewrite was read.
    EXPECT_FALSE(E2E::WaitUntil([&] { return Count(output(), "] Launching <") > 1; }, 3500))
        << output() << world.JobFile("nightly.xml");
    EXPECT_EQ(Count(output(), "[cwsvcctl] execute_schedule() Process created"), 1) << output();

    ::kill(service.Pid(), SIGTERM);
    EXPECT_TRUE(service.WaitFor(15000));
    EXPECT_EQ(service.ExitCode(), 0);
}

}  // namespace
