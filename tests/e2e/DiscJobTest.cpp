// A backup onto a disc through the staged job program: the image drive
// "img0:" of the setting "cdw/image_drives" stands in for a rewritable DVD,
// burnt by the disc-writing service cwdiscd and the burning driver. One
// backup with a secure verify serves every check below.
//
// The case waits for the disc-writing services to end by their program name,
// so it runs in a PID namespace of its own.
#include "JobWorld.h"
#include "OwnPidNamespace.h"
#include "ProcessList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using E2E::JobText;
using E2E::JobWorld;

TEST(DiscJob, ABackupOntoAnImageDriveVerifiesAndLeavesNoServiceBehind) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    JobWorld world;
    std::ofstream(world.DataDir() + "/cairnstow.ini", std::ios::binary | std::ios::app)
        << "cdw/image_drives=img0:=" << world.Path("disc.iso") << "\r\n";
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
}
