// A user's schedule through the staged scheduler service run as root (plain
// back end) and the staged job program, with a real ordinary account made
// for the case: the user's job folder, made after the service started and
// named by the user's own settings, is watched; a job saved there by root's
// editor stays the user's and runs at its time as the user, with the user's
// settings, logs and an archive that belongs to the user; a job that cannot
// start leaves its line in the user's errors.log; a user's job file put in
// root's job folder is refused with a line.
#include "JobWorld.h"
#include "WorldService.h"

#include "JobFile.h"
#include "JobNode.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

// A throw-away account with a home of its own, deleted with everything in
// its home when the case ends.
class ThrowAwayAccount {
public:
    ThrowAwayAccount() : name_("cwt" + std::to_string(::getpid()) + "x") {
        if (::access("/usr/sbin/useradd", X_OK) != 0) return;
        if (Core::Platform::RunAndWait({"/usr/sbin/useradd", "-m", "-s", "/bin/sh", name_}) != 0) return;
        const passwd* entry = ::getpwnam(name_.c_str());
        if (entry == nullptr) return;
        uid_ = entry->pw_uid;
        gid_ = entry->pw_gid;
        home_ = entry->pw_dir;
        made_ = true;
    }
    ~ThrowAwayAccount() {
        if (made_) Core::Platform::RunAndWait({"/usr/sbin/userdel", "-r", "-f", name_});
    }
    ThrowAwayAccount(const ThrowAwayAccount&) = delete;
    ThrowAwayAccount& operator=(const ThrowAwayAccount&) = delete;

    bool Made() const { return made_; }
    const std::string& Name() const { return name_; }
    const std::string& Home() const { return home_; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }

    // Gives path and everything below it to the account.
    void Own(const std::string& path) const {
        for (const auto& entry : fs::recursive_directory_iterator(path))
            ASSERT_EQ(::lchown(entry.path().c_str(), uid_, gid_), 0) << entry.path();
        ASSERT_EQ(::lchown(path.c_str(), uid_, gid_), 0) << path;
    }

private:
    std::string name_;
    std::string home_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool made_ = false;
};

struct Owner {
    uid_t uid = 0;
    gid_t gid = 0;
};
Owner OwnerOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
    return {info.st_uid, info.st_gid};
}

// The shipped settings with job_dir replaced: the user's own settings file.
std::string SettingsWithJobFolder(const std::string& jobDir) {
    std::istringstream shipped(CoreTest::ReadFile(Core::Platform::ExecutableFolder() + "cairnstow.ini"));
    std::string text;
    for (std::string line; std::getline(shipped, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += (line.rfind("job_dir=", 0) == 0 ? "job_dir=" + jobDir : line) + "\r\n";
    }
    return text;
}

JobText DailyJob(const std::string& name, const std::string& home, time_t due, const std::string& args) {
    JobText job(name);
    job.Include(home + "/src")
        .Set("Targets/001/Location", "file://" + home + "/out")
        .Set("Targets/001/File", "backup.cwa")
        .Set("Targets/001/Format", "cwa")
        .Set("Settings/Compression/CompressionLevel", "Normal")
        .Set("Settings/Security/SecurityLevel", "None")
        .Set("Schedule/001/Type", "Daily")
        .Set("Schedule/001/StartTime", E2E::HourMinuteSecond(due))
        .Set("Schedule/001/BeginDate", "2000-01-01")
        .Set("Schedule/001/EndDate", "2100-01-01")
        .Set("Schedule/001/Weekdays", "1")
        .Set("Schedule/001/Weekends", "1")
        .Set("Schedule/001/Args", args);
    return job;
}

// Saves job over path as the editor saves it (run by root here).
void SaveAsTheEditor(const JobText& job, const std::string& name, const std::string& path) {
    const JobNodeRef jobs(new JobNode("jobs", NodeRef()));
    LoadJobText(jobs, job.Text(), Core::MString(path.c_str()), Core::MString(name.c_str()));
    const JobNodeRef loaded(jobs->FindNode(name.c_str(), false));
    ASSERT_TRUE(loaded.IsValid());
    SaveJobFile(loaded, Core::MString(path.c_str()));
}

TEST(UserSchedule, AUsersJobRunsOnTimeAsTheUserWithTheUsersOwnSettings) {
    if (::geteuid() != 0) GTEST_SKIP() << "the service serves every user only when it runs as root";
    if (::access(Core::Platform::ExecutableFolder().c_str(), R_OK | X_OK) != 0)
        GTEST_SKIP() << "the program folder is closed to other users";
    const ThrowAwayAccount account;
    if (!account.Made()) GTEST_SKIP() << "no account can be made here (useradd failed or is missing)";

    JobWorld world;
    // The machine's registry and the machine-wide locks are every user's;
    // each user makes his own part in them.
    for (const char* folder : {"", "registry", "lock"}) ASSERT_EQ(::chmod(world.Path(folder).c_str(), 0755), 0);
    for (const char* folder : {"registry", "lock"}) ASSERT_EQ(::chmod(world.Path(folder).c_str(), 01777), 0);
    E2E::WorldService service(world);
    ::setenv("CAIRNSTOW_SERVICE_USERS", account.Name().c_str(), 1);
    std::ofstream(world.DataDir() + "/cairnstow.ini", std::ios::binary | std::ios::app)
        << "scheduler/default_process=%CAIRNSTOW%cwjob\r\n";

    const std::string home = account.Home();
    E2E::WriteSampleFile(home + "/src/a.txt", 3000, 1);
    E2E::WriteSampleFile(home + "/src/sub/b.bin", 50000, 2);
    account.Own(home);

    // A file of the user's in root's job folder.
    const std::string planted = world.JobDir() + "/Theirs.xml";
    world.WriteJob("Theirs.xml", DailyJob("Theirs", home, std::time(nullptr) + 3600, "Theirs.xml -r001"));
    ASSERT_EQ(::chown(planted.c_str(), account.Uid(), account.Gid()), 0);

    ASSERT_TRUE(service.Start()) << service.ActionsOutput() << service.Output();
    auto output = [&] { return service.Output(); };
    ASSERT_TRUE(E2E::WaitUntil([&] {
        return output().find("JobParser::open() refusing [" + planted + "]: its owner {" + account.Name() +
                             "} does not own the folder it lies in!") != std::string::npos;
    })) << output();

    // The user's data folder, made after the service started, with his own
    // settings naming a job folder of his choice.
    const std::string dataFolder = home + "/.local/share/Morvane/Cairnstow/2";
    const std::string jobFolder = dataFolder + "/myjobs";
    fs::create_directories(jobFolder);
    std::ofstream(dataFolder + "/cairnstow.ini", std::ios::binary) << SettingsWithJobFolder("%APPDATA%/myjobs");
    for (const std::string& folder : {home + "/.local", dataFolder, jobFolder}) ::chmod(folder.c_str(), 0700);
    ::chmod((dataFolder + "/cairnstow.ini").c_str(), 0600);
    // Two job files of his, with no schedule yet.
    const std::string mine = jobFolder + "/Mine.xml";
    const std::string broken = jobFolder + "/Two Hand.xml";
    for (const std::string& path : {mine, broken}) {
        std::ofstream(path, std::ios::binary) << "<node name=\"x\">\r\n</node>\r\n";
        ::chmod(path.c_str(), 0600);
    }
    account.Own(home + "/.local");
    ASSERT_TRUE(E2E::WaitUntil([&] {
        return output().find("Watching [" + jobFolder + "] of {" + account.Name() + "}") != std::string::npos;
    }, 30000)) << output();

    // The user's jobs, saved by root's editor over the user's own files: they
    // stay his. One of them names its job file without quotes, so that the
    // job program cannot start it. Both are due a few seconds ahead.
    const time_t due = std::time(nullptr) + 8;
    SaveAsTheEditor(DailyJob("Two Hand", home, due, "Two Hand.xml -r001"), "Two Hand", broken);
    SaveAsTheEditor(DailyJob("Mine", home, due, "Mine.xml -r001"), "Mine", mine);
    for (const std::string& path : {mine, broken}) {
        EXPECT_EQ(OwnerOf(path).uid, account.Uid()) << path;
        EXPECT_EQ(OwnerOf(path).gid, account.Gid()) << path;
    }

    const std::string ended = "Job [" + mine + "] ended with exit status ";
    ASSERT_TRUE(E2E::WaitUntil([&] { return output().find(ended) != std::string::npos; }, 120000)) << output();
    EXPECT_GE(std::time(nullptr), due) << "it ran early";
    EXPECT_NE(output().find(ended + "0\n"), std::string::npos) << output();
    EXPECT_NE(output().find("Mine.xml -r001> as {" + account.Name() + "}"), std::string::npos) << output();

    // It ran as the user, with his settings: his logs, his archive, his
    // job file with the record of the run.
    const std::string log = CoreTest::ReadFile(dataFolder + "/cairnstow.log");
    EXPECT_NE(log.find("Backup Completed"), std::string::npos) << log << output();
    EXPECT_EQ(OwnerOf(home + "/out/backup.cwa").uid, account.Uid());
    EXPECT_NE(CoreTest::ReadFile(mine).find("CompletionDate"), std::string::npos);
    EXPECT_EQ(OwnerOf(mine).uid, account.Uid());
    EXPECT_EQ(CoreTest::ReadFile(world.DataDir() + "/cairnstow.log").find("Mine"), std::string::npos);

    // The job that could not start is named where the user looks.
    const std::string errors = dataFolder + "/errors.log";
    ASSERT_TRUE(E2E::WaitUntil([&] {
        return CoreTest::ReadFile(errors).find("Scheduled job could not start: " + broken) != std::string::npos;
    })) << CoreTest::ReadFile(errors) << output();
    EXPECT_EQ(OwnerOf(errors).uid, account.Uid());
    EXPECT_NE(output().find("Job [" + broken + "] ended with exit status 255"), std::string::npos) << output();
    EXPECT_EQ(output().find("Launching <\"" + Core::Platform::ExecutableFolder() + "cwjob\" Theirs.xml"),
              std::string::npos)
        << output();
}

}  // namespace
