// What a run leaves in its target when things go wrong: the backup before it
// stays whole until a new one is complete, a full target does not hold an
// unattended job for ever, and links planted in a restore folder are never
// written through.
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

// size bytes that no compression makes smaller.
void WriteNoiseFile(const std::string& path, size_t size, unsigned seed) {
    // An output stream makes no folders, so the parents must be there before the file is opened;
    // path therefore has to name a folder as well as a file.
    fs::create_directories(fs::path(path).parent_path());
    // A fixed seed gives the same bytes on each run of the test, while files given different seeds
    // differ in content.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A tmpfs of size mounted at folder for the life of the object.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, const std::string& size) : folder_(folder) {
        // The mount needs an existing folder to sit on, so it is made even when no mount follows.
        fs::create_directories(folder);
        // Without root the mount command is not even tried. In that case, and when the command
        // fails, mounted_ stays false and the destructor leaves the folder alone.
        mounted_ = ::geteuid() == 0 &&
                   std::system(("mount -t tmpfs -o size=" + size + " tmpfs '" + folder + "' 2>/dev/null").c_str()) == 0;
    }
    ~SmallDisk() {
        // The lazy unmount detaches the folder at once even if something still holds a file open
        // there. The tests declare the disk after the world, so it goes before the world is
        // destroyed.
        if (mounted_) std::system(("umount -l '" + folder_ + "'").c_str());
    }
    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

// The names in folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    // The iterator gives hidden files too, so a leftover temporary file shows up in a comparison.
    // Its order is unspecified, hence the sort. A missing folder throws.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

JobText FolderArchiveBackup(const JobWorld& world, const std::string& source) {
    JobText job = E2E::ArchiveBackup(world, source);
    job.Set("Targets/001/File", "FA.cwa");
    // Without compression the archive grows with its source, which lets the tests on small disks
    // reckon what fits.
    job.Set("Settings/Compression/CompressionLevel", "None");
    return job;
}

}  // namespace

TEST(TargetSafety, ACompletedBackupReplacesTheOneBeforeItWhole) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 5000, 1);
    world.WriteJob("daily.xml", FolderArchiveBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    // The bytes of the first archive are kept to show below that the second run really wrote a new
    // one.
    const std::string first = CoreTest::ReadFile(world.Path("out/FA.cwa"));

    E2E::WriteSampleFile(source + "/b.txt", 7000, 2);
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    // Comparing the whole list also rules out a temporary archive left beside the final one.
    EXPECT_EQ(Names(world.Path("out")), std::vector<std::string>{"FA.cwa"});
    EXPECT_NE(CoreTest::ReadFile(world.Path("out/FA.cwa")), first);

    JobText restore = E2E::RestoreFrom(world, "cwa://" + world.Path("out/FA.cwa"), "Alternate Location");
    restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    world.WriteJob("_restore_daily.xml", restore);
    ASSERT_EQ(world.RunJob({"_restore_daily.xml"}), 0) << world.LogText("cairnstow.log");
    std::string why;
    // A restore to another place puts files under that folder plus their full source path, so the
    // tree to compare is rest followed by source. It must hold b.txt, which only the second backup
    // had.
    EXPECT_TRUE(E2E::SameTree(source, world.Path("rest") + source, why)) << why;
}

TEST(TargetSafety, ABackupThatCannotFitBesideTheOneBeforeFailsAndKeepsIt) {
    JobWorld world;
    // The size is chosen between two sums. The old archive takes over 9 MiB and the new one needs
    // over 18, together more than 27, which 24 cannot hold. The new one alone would fit, so a
    // program that deleted the old archive first would succeed and the test would notice.
    SmallDisk disk(world.Path("out"), "24m");
    if (!disk.Mounted()) GTEST_SKIP() << "a small tmpfs of its own needs root";
    const std::string source = world.Path("src");
    WriteNoiseFile(source + "/one.bin", 9 << 20, 1);
    world.WriteJob("daily.xml", FolderArchiveBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    const std::string good = CoreTest::ReadFile(world.Path("out/FA.cwa"));
    // Guards the reckoning above: were the archive smaller than its 9 MiB of data, both might fit
    // and the failure expected below would not come.
    ASSERT_GT(good.size(), size_t{9} << 20);

    // Twice the data: the disk cannot hold the new backup beside the old.
    WriteNoiseFile(source + "/two.bin", 9 << 20, 2);
    EXPECT_EQ(world.RunJob({"daily.xml"}), 1) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "ERROR(763): Unable to write to target location"), 0)
        << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(366): Backup Failed"), 0);
    EXPECT_EQ(Names(world.Path("out")), std::vector<std::string>{"FA.cwa"});
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not megabytes of
    // archive.
    EXPECT_TRUE(CoreTest::ReadFile(world.Path("out/FA.cwa")) == good) << "the last good backup changed";
    EXPECT_FALSE(fs::exists(world.JobDir() + "/daily.request"));
}

TEST(TargetSafety, AFullTargetThatNobodyFreesEndsTheRunAfterTheJobTimeOut) {
    JobWorld world;
    SmallDisk disk(world.Path("out"), "12m");
    if (!disk.Mounted()) GTEST_SKIP() << "a small tmpfs of its own needs root";
    // Appended before the job starts, so that the run finds the short time-out in its settings and
    // can end well within the wait below.
    std::ofstream(world.DataDir() + "/cairnstow.ini", std::ios::app) << "job/timeout=5\r\n";
    const std::string source = world.Path("src");
    // Sixteen files of 1 MiB against a 12 MiB disk: at the latest the thirteenth has no room.
    for (int i = 0; i < 16; ++i) WriteNoiseFile(source + "/f" + std::to_string(i), 1 << 20, i);
    world.WriteJob("daily.xml", E2E::PlainBackup(world, source));

    // Started without waiting, because the test has to see the request file while the run is still
    // going.
    Core::Platform::ChildProcess run = world.StartJob({"daily.xml"});
    // The request file shows that the run met the full disk and is asking what to do. Nothing here
    // answers it.
    const bool asked = E2E::WaitUntil([&] { return fs::exists(world.JobDir() + "/daily.request"); }, 60000);
    const bool ended = run.WaitFor(60000);
    // The kill comes before the assertions, since a failed ASSERT leaves the test at once and
    // would leave a stuck run behind.
    if (!ended) ::kill(run.Pid(), SIGKILL);
    ASSERT_TRUE(asked) << world.LogText("cairnstow.log");
    ASSERT_TRUE(ended) << "the job waits for an answer for ever";
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_GE(world.LogLine("cairnstow.log", "ERROR(763): Unable to write to target location"), 0)
        << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(366): Backup Failed"), 0);
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Failed");
    EXPECT_FALSE(fs::exists(world.JobDir() + "/daily.request"));
}

TEST(TargetSafety, ARestoreNeverWritesThroughALinkInItsFolder) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    E2E::WriteSampleFile(source + "/sub/b.txt", 2000, 2);
    E2E::WriteSampleFile(source + "/c.txt", 3000, 3);
    world.WriteJob("daily.xml", E2E::ArchiveBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");

    // Someone who may write the restore folder plants a link to a folder
    // and one to a file that the restore would replace.
    const std::string restored = world.Path("rest") + source;
    const std::string elsewhere = world.Path("elsewhere");
    const std::string victim = world.Path("victim.txt");
    fs::create_directories(restored);
    fs::create_directories(elsewhere);
    std::ofstream(victim) << "keep me";
    // Followed, this link would put sub/b.txt into elsewhere; the next one would overwrite
    // victim.txt.
    fs::create_directory_symlink(elsewhere, restored + "/sub");
    fs::create_symlink(victim, restored + "/a.txt");

    JobText restore = E2E::RestoreFrom(world, "cwa://" + world.Path("out/backup.cwa"), "Alternate Location");
    restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    // Asks for existing files to be replaced, so that a.txt is not passed over merely because
    // something of that name is there.
    restore.Set("Targets/001/Replace", "All");
    world.WriteJob("_restore_daily.xml", restore);
    // In these tests 0 is a complete run, 1 a failed one, and 2 a run that finished but left
    // something undone, here the two linked paths.
    EXPECT_EQ(world.RunJob({"_restore_daily.xml"}), 2) << world.LogText("cairnstow.log");

    EXPECT_EQ(CoreTest::ReadFile(victim), "keep me");
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // The link itself must also stay, neither removed nor replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(restored + "/a.txt"));
    // A refused path must not stop the rest: c.txt has no link in its way and is restored.
    EXPECT_EQ(CoreTest::ReadFile(restored + "/c.txt"), CoreTest::ReadFile(source + "/c.txt"));
    EXPECT_GE(world.LogLine("cairnstow.log", "Symbolic link in the way: " + restored + "/a.txt"), 0)
        << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "Symbolic link in the way: " + restored + "/sub"), 0);
}

// A restore onto a disk that fills: the target's writers write the small
// files while the restore reads on, and every file that does not fit is
// named, in the order of the files, and leaves nothing behind; the ones
// written are whole.
TEST(TargetSafety, ARestoreOntoAFullDiskNamesEveryFileItCouldNotWriteInTheirOrder) {
    JobWorld world;
    SmallDisk disk(world.Path("rest"), "2m");
    if (!disk.Mounted()) GTEST_SKIP() << "a small tmpfs of its own needs root";
    const std::string source = world.Path("src");
    std::vector<std::string> names;
    for (int i = 0; i < 120; ++i) {
        char name[16];
        // The padding to three digits makes the order of names the order of numbers: f002 comes
        // before f010, where f2 would come after f10.
        std::snprintf(name, sizeof name, "f%03d.bin", i);
        names.push_back(name);
        // Sizes cycle through 20000, 29000, 38000, 47000 and 56000 bytes, 4560000 in all for the
        // 120 files. That is over twice the 2097152 bytes of the disk, so some files fit and
        // others do not.
        WriteNoiseFile(source + "/" + name, 20000 + size_t(i % 5) * 9000, unsigned(i));
    }
    world.WriteJob("daily.xml", FolderArchiveBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");

    JobText restore = E2E::RestoreFrom(world, "cwa://" + world.Path("out/FA.cwa"), "Alternate Location");
    restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    world.WriteJob("_restore_daily.xml", restore);
    EXPECT_EQ(world.RunJob({"_restore_daily.xml"}), 2) << world.LogText("cairnstow.log");

    const std::string restored = world.Path("rest") + source;
    const std::vector<std::string> there = Names(restored);
    int lastLine = -1;
    int named = 0;
    for (const std::string& name : names) {
        const int line = world.LogLine("cairnstow.log", "File not restored: " + restored + "/" + name);
        // A file is either there, whole and not named in the log, or absent and named there.
        if (std::find(there.begin(), there.end(), name) != there.end()) {
            EXPECT_EQ(CoreTest::ReadFile(restored + "/" + name), CoreTest::ReadFile(source + "/" + name)) << name;
            EXPECT_LT(line, 0) << name;
            continue;
        }
        ASSERT_GT(line, lastLine) << name << " is not named after the files before it\n" << world.LogText("cairnstow.log");
        lastLine = line;
        named += 1;
    }
    // Both outcomes must occur, or the loop has checked only one of its two branches.
    EXPECT_GT(named, 0);
    EXPECT_LT(named, int(names.size()));
    // Nothing else there: no file cut short, no hidden one.
    for (const std::string& name : there) EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST(TargetSafety, APlainFolderBackupNeverWritesThroughALinkInItsTarget) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    const std::string victim = world.Path("victim.txt");
    std::ofstream(victim) << "keep me";
    fs::create_directories(world.Path("out") + source);
    // The link takes the very path the backup would copy a.txt to, out plus the full source path.
    fs::create_symlink(victim, world.Path("out") + source + "/a.txt");
    JobText job = E2E::PlainBackup(world, source);
    job.Set("Targets/001/Replace", "All");
    world.WriteJob("daily.xml", job);

    EXPECT_EQ(world.RunJob({"daily.xml"}), 2) << world.LogText("cairnstow.log");
    EXPECT_EQ(CoreTest::ReadFile(victim), "keep me");
    EXPECT_GE(world.LogLine("cairnstow.log", "WARNING(500): ") , 0);
}

TEST(TargetSafety, AFullLogFolderIsToldOnTheTerminalAndTheRunIsNotClean) {
    JobWorld world;
    // Only the log folder is small, so the backup's own target still has room.
    SmallDisk disk(world.LogDir(), "1m");
    if (!disk.Mounted()) GTEST_SKIP() << "a small tmpfs of its own needs root";
    {
        std::ofstream filler(world.LogDir() + "/filler", std::ios::binary);
        const std::string block(4096, 'z');
        // The condition does the work. Flushing after each block brings the disk's refusal out at
        // once instead of leaving it in the stream's buffer; at most 256 blocks of 4096 bytes fit
        // in 1 MiB. The filler stays on the disk after the stream closes.
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    world.WriteJob("daily.xml", E2E::PlainBackup(world, source));

    std::string output;
    // The copy itself is complete, as the tree comparison below shows; the unwritten logs alone
    // turn the exit status from 0 to 2.
    EXPECT_EQ(world.RunJob({"daily.xml"}, output), 2) << output;
    std::string why;
    EXPECT_TRUE(E2E::SameTree(source, world.Path("out") + source, why)) << why;
    for (const char* log : {"cairnstow.log", "backup.log", "jobs.log"}) {
        const std::string notice = "Cannot write to the log " + world.LogDir() + "/" + log + ": ";
        const size_t first = output.find(notice);
        EXPECT_NE(first, std::string::npos) << log << "\n" << output;
        // The search resumes one character past the first notice. If there was none, npos + 1
        // wraps to 0, this search finds nothing either, and just the check above reports it.
        EXPECT_EQ(output.find(notice, first + 1), std::string::npos) << "told once per log: " << log;
    }
}
