// Backups onto a disc through the staged job program: the image drive
// "img0:" of the setting "cdw/image_drives" stands in for a rewritable DVD,
// burnt by the disc-writing service cwdiscd and the burning driver ("cdw/log"
// names the disc file system's own log, which the world's settings lack),
// and read back by xorriso, an independent reader. One backup with a secure
// verify serves the checks of the last case: the burnt file is found and
// read back, the services end with the runs, and the table of what the
// client's and the services' logs hold. The others run a daily job twice
// onto one disc.
//
// The case waits for the disc-writing services to end by their program name,
// so it runs in a PID namespace of its own.
#include "JobWorld.h"
#include "OwnPidNamespace.h"
#include "Platform/ProcessLauncher.h"
#include "ProcessList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <thread>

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

// A world whose image drive "img0:" is the file image, holding at first a
// file "notes.txt" that no job wrote (put there by xorriso), and a disc job
// that backs "src" up into "backup.cwa" on it.
struct DiscWorld {
    explicit DiscWorld(const std::string& imageFolder = {}) {
        image = (imageFolder.empty() ? world.Root() : imageFolder) + "/disc.iso";
        std::ofstream(world.DataDir() + "/cairnstow.ini", std::ios::binary | std::ios::app)
            << "cdw/image_drives=img0:=" << image << "\r\ncdw/log=" << world.LogDir() << "/cdw.log\r\n";
        E2E::WriteSampleFile(world.Path("notes.txt"), 5000, 9);
        seeded = Core::Platform::RunAndWait({"xorriso", "-report_about", "FAILURE", "-outdev", image, "-map",
                                             world.Path("notes.txt"), "/notes.txt", "-commit"}) == 0;
        job.Set("Targets/001/Location", "cdw://img0:");
        job.Set("Targets/001/File", "backup.cwa");
        job.Set("Targets/001/Format", "cwa");
        job.Set("Settings/Compression/CompressionLevel", "None");
        job.Set("Settings/Security/SecurityLevel", "None");
        job.Include(world.Path("src"));
        world.WriteJob("daily.xml", job);
    }
    // The file at path in the image, as xorriso extracts it into the world's
    // file name; empty when it cannot.
    std::string Extract(const std::string& path, const std::string& name) {
        const std::string out = world.Path(name);
        if (Core::Platform::RunAndWait({"xorriso", "-report_about", "FAILURE", "-osirrox", "on", "-indev", image,
                                        "-extract", path, out}) != 0)
            return {};
        return ReadWhole(out);
    }
    static std::string ReadWhole(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Runs the job; its exit status, its output in output.
    int Run(std::string& output) {
        const int status = world.RunJob({"daily.xml"}, output, 400000);
        EXPECT_TRUE(world.WaitForJobsToEnd(120000));
        return status;
    }

    JobWorld world;
    std::string image;
    bool seeded = false;
    JobText job{"daily"};
};

}  // namespace

// A daily disc job onto one rewritable disc: the second run replaces the
// first run's archive (it failed with a name twice in the session and left
// the disc blank), keeps the disc's other files, and the backup restores
// from the disc itself, named as the README names it.
TEST(DiscJob, TheSameJobTwiceReplacesItsArchiveKeepsTheOtherFilesAndRestoresFromTheDisc) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    DiscWorld disc;
    ASSERT_TRUE(disc.seeded);
    JobWorld& world = disc.world;
    E2E::WriteSampleFile(world.Path("src/a.bin"), 200000, 1);
    std::string output;
    ASSERT_EQ(disc.Run(output), 0) << output << world.LogText("cairnstow.log");
    const std::string firstArchive = disc.Extract("/backup.cwa", "first.cwa");
    ASSERT_FALSE(firstArchive.empty());

    E2E::WriteSampleFile(world.Path("src/sub/second.txt"), 3000, 2);
    EXPECT_EQ(disc.Run(output), 0) << output << world.LogText("cairnstow.log");
    EXPECT_EQ(disc.Extract("/notes.txt", "notes.out"), DiscWorld::ReadWhole(world.Path("notes.txt"))) << "the disc's other file stays";
    const std::string secondArchive = disc.Extract("/backup.cwa", "second.cwa");
    EXPECT_FALSE(secondArchive.empty());
    EXPECT_NE(secondArchive, firstArchive) << "the new archive is on the disc";

    // Restored from the archive as xorriso read it off the image, and from
    // the disc by its URL: both hold the second run's files.
    std::string why;
    for (const std::string& from : {"cwa://" + world.Path("second.cwa"), std::string("cwa://cdw://img0:/backup.cwa")}) {
        SCOPED_TRACE(from);
        std::filesystem::remove_all(world.Path("rest"));
        // As the restore page writes it: the whole backup selected.
        JobText restore("_restore");
        restore.Set("From", from);
        restore.IncludeLevels({from});
        restore.Set("Targets/001/TargetType", "Alternate Location");
        restore.Set("Targets/001/Location", "file://" + world.Path("rest"));
        world.WriteJob("_restore.xml", restore);
        EXPECT_EQ(world.RunJob({"_restore.xml"}, output, 300000), 0) << output << world.LogText("cairnstow.log");
        EXPECT_TRUE(world.WaitForJobsToEnd(120000));
        const std::string restored = world.Path("rest") + world.Path("src");
        EXPECT_TRUE(E2E::SameTree(world.Path("src"), restored, why)) << why;
    }
}

// A second run whose burn fails after the erase (the image's file system
// fills while the run copies the disc's files away): the disc's earlier
// files are kept where the run's error names them, on the terminal and in
// the log, and a later start of a program keeps them. The disk holds more
// than the room a volume keeps free, so the first run fits on it.
TEST(DiscJob, ABurnThatFailsAfterTheEraseKeepsTheDiscsFilesWhereTheErrorSays) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    const std::string small = ::testing::TempDir() + "/cw-disc-small-" + std::to_string(::getpid());
    if (!E2E::MountSmallDisk(small, 8)) GTEST_SKIP() << "cannot mount a small disk here (root only)";
    struct Unmount {
        std::string folder;
        ~Unmount() { E2E::UnmountSmallDisk(folder); }
    } unmount{small};
    DiscWorld disc(small);
    ASSERT_TRUE(disc.seeded);
    JobWorld& world = disc.world;
    E2E::WriteSampleFile(world.Path("src/a.bin"), 200000, 1);
    std::string output;
    ASSERT_EQ(disc.Run(output), 0) << output << world.LogText("cairnstow.log");
    const std::string firstArchive = disc.Extract("/backup.cwa", "first.cwa");
    ASSERT_FALSE(firstArchive.empty());

    {
        // A new image larger than the old one, whatever the compression.
        std::mt19937 random(3);
        std::string bytes(1024 * 1024, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        std::ofstream(world.Path("src/big.bin"), std::ios::binary) << bytes;
    }
    // Once the run has measured the disc and begun copying its files away,
    // the image's file system fills: the erase then frees only the old
    // image's room, too little for the new one.
    const std::string copies = world.DataDir() + "/DiscCopies";
    const auto copiesMade = [&] {
        std::error_code error;
        const std::filesystem::directory_iterator entries(copies, error);
        return error ? 0L : static_cast<long>(std::distance(entries, std::filesystem::directory_iterator()));
    };
    const long copiesBefore = copiesMade();
    std::thread filler([&] {
        if (E2E::WaitUntil([&] { return copiesMade() > copiesBefore; }, 300000)) E2E::FillDisk(small);
    });
    const int status = disc.Run(output);
    filler.join();
    EXPECT_EQ(status, 1) << output;
    const std::regex kept("before it was erased are kept in (/[^ \r\n]*[^. \r\n])");
    std::smatch onTerminal;
    ASSERT_TRUE(std::regex_search(output, onTerminal, kept)) << output;
    const std::string folder = onTerminal[1];
    const std::string log = world.LogText("cairnstow.log");
    EXPECT_NE(log.find("are kept in " + folder), std::string::npos) << log;
    EXPECT_EQ(DiscWorld::ReadWhole(folder + "/backup.cwa"), firstArchive);
    EXPECT_EQ(DiscWorld::ReadWhole(folder + "/notes.txt"), DiscWorld::ReadWhole(world.Path("notes.txt")));

    // A later start empties the temporary folder, and leaves them.
    world.RunJob({"nosuchjob.xml"}, output);
    EXPECT_EQ(DiscWorld::ReadWhole(folder + "/backup.cwa"), firstArchive);
}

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
