// A job run as root records the machine's data folder; a user's own run
// after it, through the staged job program with the user's own folders,
// keeps to the user's data folder: root's record is passed over with one
// WARNING (on the terminal as "cwjob: ...", in the user's log as a log
// line), and neither run takes the other's folder.
#include "JobWorld.h"

#include "ObjectRegistry/DataFolder.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/RegistryStore.h"
#include "Platform/System.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Gives path and everything below it to user.
void GiveTo(const std::string& path, uid_t user, gid_t group) {
    for (const auto& entry : fs::recursive_directory_iterator(path))
        ASSERT_EQ(::lchown(entry.path().c_str(), user, group), 0) << entry.path();
    ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
}

std::string RecordedDataFolder() {
    const auto value = Core::Platform::RegistryStore(Core::Platform::RegistryHive::LocalMachine)
                           .GetValue(Core::kDataFolderKey, Core::kDataFolderValue);
    return value ? value->AsString() : std::string("(none)");
}

TEST(RootThenUser, AUsersRunKeepsToTheUsersOwnDataFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs a job as root and then as another user, which needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user \"nobody\" to run the user's job as";
    // The staged program must be reachable for the user.
    if (::access(Core::Platform::ExecutableFolder().c_str(), R_OK | X_OK) != 0)
        GTEST_SKIP() << "the program folder is closed to other users";

    JobWorld world;
    ASSERT_EQ(::chmod(world.Root().c_str(), 0755), 0);  // the machine's registry is for every user to read

    // Root's first run makes root's data folder with the default settings
    // and records it for the machine; its job was put in the job folder the
    // default settings name.
    const std::string rootsFolder = world.Path("common/Morvane/Cairnstow/2");
    fs::remove(world.DataDir());
    fs::remove_all(rootsFolder);
    fs::create_directories(rootsFolder + "/jobs");
    E2E::WriteSampleFile(world.Path("src/a.txt"), 2000, 1);
    std::ofstream(rootsFolder + "/jobs/daily.xml", std::ios::binary)
        << E2E::PlainBackup(world, world.Path("src")).Text();
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << CoreTest::ReadFile(rootsFolder + "/cairnstow.log");
    ASSERT_EQ(RecordedDataFolder(), rootsFolder);
    const std::string rootsLog = CoreTest::ReadFile(rootsFolder + "/cairnstow.log");
    ASSERT_NE(rootsLog.find("daily,BACKUP STATUS(266): Backup Completed"), std::string::npos) << rootsLog;

    // The user's own world: home, XDG folders and a job in the job folder
    // that the default settings name, written before the user's first run.
    const std::string home = world.Path("user");
    const std::string usersFolder = home + "/.local/share/Morvane/Cairnstow/2";
    fs::create_directories(usersFolder + "/jobs");
    fs::create_directories(home + "/.config");
    fs::create_directories(home + "/lock");
    E2E::WriteSampleFile(home + "/src/b.txt", 3000, 2);
    JobText job("mine");
    job.Set("Targets/001/Location", "file://" + home + "/out");
    job.Set("Targets/001/Format", "NATIVE");
    job.Include(home + "/src");
    std::ofstream(usersFolder + "/jobs/mine.xml", std::ios::binary) << job.Text();
    ::chmod((usersFolder + "/jobs/mine.xml").c_str(), 0600);
    GiveTo(home, nobody->pw_uid, nobody->pw_gid);

    Core::Platform::StartOptions options;
    options.user = nobody->pw_uid;
    options.workingFolder = home;
    options.outputFile = home + "/output.txt";
    options.environment = std::vector<std::string>{
        "HOME=" + home,
        "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_DATA_HOME=" + home + "/.local/share",
        "CAIRNSTOW_REGISTRY_DIR=" + world.Path("registry"),  // the machine's store, as root left it
        "CAIRNSTOW_LOCK_DIR=" + home + "/lock",
        "PATH=/usr/bin:/bin",
    };
    if (const char* sanitizer = std::getenv("ASAN_OPTIONS"))
        options.environment->push_back(std::string("ASAN_OPTIONS=") + sanitizer);
    Core::Platform::ChildProcess run =
        Core::Platform::ChildProcess::Start({Core::Platform::ExecutableFolder() + "cwjob", "mine.xml"}, options);
    ASSERT_TRUE(run.Started()) << run.StartError();
    ASSERT_TRUE(run.WaitFor(60000));
    const std::string output = CoreTest::ReadFile(home + "/output.txt");
    EXPECT_EQ(run.ExitCode(), 0) << output;
    EXPECT_EQ(Count(output, "Unabled to find"), 0) << output;
    // The terminal gets the passed-over record as a person reads it, not as
    // the log line (time, tick count, codes); the log gets that line.
    EXPECT_EQ(Count(output, "WARNING"), 1) << output;
    EXPECT_EQ(Count(output, "cwjob: WARNING: the data folder " + rootsFolder + " that the machine records is not this "
                            "user's, " + usersFolder + " is used instead: "),
              1)
        << output;
    EXPECT_EQ(Count(output, "\t"), 0) << output;
    EXPECT_EQ(Count(CoreTest::ReadFile(usersFolder + "/errors.log"), ",WARNING: the data folder " + rootsFolder), 1)
        << CoreTest::ReadFile(usersFolder + "/errors.log");

    // The user's data, settings and logs are in the user's folder; root's
    // record and root's folder stay as they were.
    std::string why;
    EXPECT_TRUE(E2E::SameTree(home + "/src", home + "/out" + home + "/src", why)) << why;
    EXPECT_TRUE(fs::exists(usersFolder + "/cairnstow.ini"));
    EXPECT_NE(CoreTest::ReadFile(usersFolder + "/cairnstow.log").find("mine,BACKUP STATUS(266): Backup Completed"),
              std::string::npos)
        << output;
    struct stat info {};
    ASSERT_EQ(::stat(usersFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, nobody->pw_uid);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(RecordedDataFolder(), rootsFolder);
    EXPECT_EQ(CoreTest::ReadFile(rootsFolder + "/cairnstow.log"), rootsLog);
}

}  // namespace
