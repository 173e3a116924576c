// A backup onto a disc through the staged job program: the image drive
// "img0:" of the setting "cdw/image_drives" stands in for a rewritable DVD,
// burnt by the disc-writing service cwdiscd and the burning driver ("cdw/log"
// names the disc file system's own log, which the world's settings lack). One
// backup with a secure verify serves every check below: the burnt file is
// found and read back, the services end with the runs, and the table of what
// the client's and the services' logs hold.
//
// The case waits for the disc-writing services to end by their program name,
// so it runs in a PID namespace of its own.
#include "JobWorld.h"
#include "OwnPidNamespace.h"
#include "ProcessList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

using E2E::JobText;
using E2E::JobWorld;

namespace {

// Lines that every run writes into its own log, and must not write to the
// error output of the job program that started it.
bool HoldsServiceLines(const std::string& text) {
    for (const char* line : {"FileMonitor::", "Command <", "DLL Attach", "SESSION START", "Input  file ["})
        if (text.find(line) != std::string::npos) return true;
    return false;
}

// How many of the burning driver's library lines ("!|pid|thread|time|unit|
// line|function|text") with text the log holds.
size_t DriverLines(const std::string& log, const std::string& text) {
    const std::regex line("\\|80867584\\|[0-9]+\\|[0-9]+\\|" + text + "\r?\n");
    return static_cast<size_t>(std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()));
}

}  // namespace

TEST(DiscJob, ABackupOntoAnImageDriveVerifiesAndLeavesNoServiceBehind) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    JobWorld world;
    std::ofstream(world.DataDir() + "/cairnstow.ini", std::ios::binary | std::ios::app)
        << "cdw/image_drives=img0:=" << world.Path("disc.iso") << "\r\ncdw/log=" << world.LogDir() << "/cdw.log\r\n";
    E2E::WriteSampleFile(world.Path("src/a.bin"), 300000, 1);
    E2E::WriteSampleFile(world.Path("src/sub/b.txt"), 1000, 2);
    JobText job("daily");
    job.Set("Targets/001/Location", "cdw://img0:");
    job.Set("Targets/001/File", "backup.cwa");
    job.Set("Targets/001/Format", "cwa");
    job.Set("Settings/Compression/CompressionLevel", "Normal");
    job.Set("Settings/Security/SecurityLevel", "None");
    job.Set("Settings/Backup/VerifyType", "Secure");
    job.Include(world.Path("src"));
    world.WriteJob("daily.xml", job);

    std::string output;
    ASSERT_EQ(world.RunJob({"daily.xml"}, output, 600000), 0) << output << world.LogText("cairnstow.log");
    // The backup has started its verify run, which may not hold the job
    // lock yet.
    const auto verifyEnded = [&] {
        const std::string log = world.LogText("cairnstow.log");
        return log.find("Verify Completed") != std::string::npos || log.find("Verify Failed") != std::string::npos;
    };
    EXPECT_TRUE(E2E::WaitUntil(verifyEnded, 120000));
    ASSERT_TRUE(world.WaitForJobsToEnd(120000)) << "the verify run ends";
    // The burnt file is found on the medium, and read back from it.
    const std::string log = world.LogText("cairnstow.log");
    EXPECT_EQ(log.find("WARNING(198)"), std::string::npos) << log;
    EXPECT_NE(log.find("Verify Completed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Verify Failed"), std::string::npos) << log;
    // Each run shut its service down as it ended: none is left once the job
    // lock is free (they stayed for minutes).
    EXPECT_TRUE(E2E::WaitUntil([] { return !Process::IsProcessRunning("cwdiscd"); }, 5000));

    const std::string clientLog = world.LogText("cdw.log");
    const std::string serviceLog = world.LogText("cwdiscd.log");
    const std::string program = Core::Platform::ExecutableFolder();
    const struct {
        const char* what;
        bool holds;
    } checks[] = {
        {"the service's lines stay out of the job's output", !HoldsServiceLines(output)},
        {"every path of the service's command line is quoted",
         clientLog.find("Command line: \"" + program + "cwdiscd\" -l \"" + world.LogDir() + "/cwdiscd.log\" -f \"" +
                        world.Path("temp") + "/action.in\"\r\n") != std::string::npos},
        {"a service start with no drive open finds no missing medium",
         serviceLog.find("There is no medium in the drive") == std::string::npos},
        {"the burning driver logs its unload as it logs its load, at every service's end",
         DriverLines(serviceLog, "DLL Detach") > 1 && DriverLines(serviceLog, "DLL Detach") == DriverLines(serviceLog, "DLL Attach")},
    };
    for (const auto& check : checks) EXPECT_TRUE(check.holds) << check.what;
    if (::testing::Test::HasFailure()) ADD_FAILURE() << output << "\n" << clientLog << "\n" << serviceLog;
}
