// A world of its own for the job runs of one test: a scratch folder with
// the registry, data folder, job lock, logs, jobs and scripts in it, the
// CAIRNSTOW_* variables pointing there (so ctest runs cases side by side),
// job files written as the editor writes them, and the staged job program
// run in a child process.
//
//     JobWorld world;
//     JobText job("daily");
//     job.Set("Targets/001/Location", "file://" + world.Path("out"));
//     job.Include(world.Path("src"));
//     world.WriteJob("daily.xml", job);
//     EXPECT_EQ(world.RunJob({"daily.xml"}), 0);
#pragma once

#include "Platform/ProcessLauncher.h"
#include "TempFolder.h"

#include <pwd.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <thread>
#include <string>
#include <vector>

namespace E2E {

// How long a run and a wait may take before the case fails. Only a failing
// case waits this long: the limits are wide, so that a machine of 2 cores
// running 4 cases at once, or a busy one, passes what a quiet one passes.
inline constexpr uint32_t kRunDeadlineMs = 300000;
inline constexpr int kWaitDeadlineMs = 120000;

// A job as its file holds it: nodes by path ("Settings/Backup/VerifyType"),
// the sources as selection levels below "Sources/include".
class JobText {
public:
    explicit JobText(std::string name) : name_(std::move(name)) {}
    // The node at path ("/" between levels) gets value.
    JobText& Set(const std::string& path, const std::string& value);
    // The node below "Sources/include" for the URL of a local path (its
    // levels "file:///", then one per folder) is valued "include". An "url"
    // with "://" in it is split after its "://" the same way.
    JobText& Include(const std::string& pathOrUrl);
    // The node reached below "Sources/include" through levels, each named
    // whole, is valued "include": as the restore page's tree selects a part
    // of a backup, its first level the backup's URL.
    JobText& IncludeLevels(const std::vector<std::string>& levels);
    // The node below "Sources/exclude" for a local path is valued "exclude".
    JobText& Exclude(const std::string& path);
    // The job file's text: one node per line, CR LF, passwords scrambled.
    std::string Text() const;

private:
    struct Node {
        std::string name;
        std::string value;
        std::vector<Node> children;
        Node& Child(const std::string& childName);
    };
    static void Write(const Node& node, int depth, std::string& out);
    // The node of a local path below the list root, valued value.
    JobText& Mark(const char* list, const std::string& pathOrUrl, const char* value);

    std::string name_;
    Node root_;
};

// What a world holds before its first run: folders of its own named by a
// "cairnstow.ini" of the test's, or nothing but what a fresh install has
// (the first run makes the data folder, its settings and its job folder
// where they go by default; a job file written meanwhile makes the job
// folder, as a person who writes one by hand does).
enum class WorldStart { OwnFolders, FreshInstall };

class JobWorld {
public:
    explicit JobWorld(WorldStart start = WorldStart::OwnFolders);
    ~JobWorld();

    const std::string& Root() const { return scratch_.Path(); }
    // A path in the scratch folder.
    std::string Path(const std::string& name) const { return Root() + "/" + name; }
    std::string JobDir() const { return fresh_ ? DataDir() + "/jobs" : Path("jobs"); }
    std::string LogDir() const { return fresh_ ? DataDir() : Path("logs"); }
    std::string ScriptDir() const { return Path("scripts"); }
    std::string DataDir() const { return Path("data"); }

    // Writes job as fileName in the job folder.
    void WriteJob(const std::string& fileName, const JobText& job) const;
    // Puts a side file ("daily.action") in the job folder whole, as the
    // programs that watch a job do.
    void WriteSideFile(const std::string& fileName, const std::string& text) const;
    // The job file's text, or a side file's ("daily.status") in the job folder.
    std::string JobFile(const std::string& fileName) const;
    // The value of name in a "name=value" file of the job folder.
    std::string StatusValue(const std::string& fileName, const std::string& name) const;
    // The lines of a log (CR LF removed).
    std::vector<std::string> Log(const std::string& name) const;
    std::string LogText(const std::string& name) const;
    // The index of the first line of the log holding part at or after from;
    // -1 when none.
    int LogLine(const std::string& name, const std::string& part, int from = 0) const;

    // Starts the job program of the program folder with args.
    Core::Platform::ChildProcess StartJob(const std::vector<std::string>& args) const;
    // Starts the job file jobName + ".xml" with a job lock folder of its own,
    // as another user or another machine would: no job lock keeps it apart
    // from the world's other runs.
    Core::Platform::ChildProcess StartJobWithItsOwnLock(const std::string& jobName) const;
    // Runs it to its end (at most timeoutMs) and answers its exit status;
    // -2 when it did not end in time (it is then killed).
    int RunJob(const std::vector<std::string>& args, uint32_t timeoutMs = kRunDeadlineMs) const;
    // The same, with what the program wrote to its standard output and
    // error in output.
    int RunJob(const std::vector<std::string>& args, std::string& output, uint32_t timeoutMs = kRunDeadlineMs) const;
    // The same as the account user; -3 when it could not be started.
    int RunJobAs(uid_t user, const std::vector<std::string>& args, std::string& output,
                 uint32_t timeoutMs = kRunDeadlineMs) const;
    // Gives the world and all it holds now to user and group, as a user's
    // home is the user's (again after files were added), while the machine's
    // job lock folder "lock/global" stays root's and sticky (01777), as the
    // machine makes it for every user: the test's own look at the job lock
    // is then not refused. Empty when done, else what could not be given.
    std::string GiveTo(uid_t user, gid_t group) const;
    // Waits until no job holds the job lock (a verify run it started has
    // ended too); false when one still does after timeoutMs.
    bool WaitForJobsToEnd(uint32_t timeoutMs = kRunDeadlineMs) const;

    // Runs a management action of the staged service program ("--install",
    // "--start", "--stop", "--uninstall") to its end, its output in
    // "service/actions.out"; answers its exit status, -2 when it did not end
    // within 30 seconds.
    int RunServiceAction(const std::string& action) const;

    // Writes an executable script into the script folder; answers its path.
    std::string WriteScript(const std::string& name, const std::string& text) const;

private:
    int Run(const std::vector<std::string>& args, std::string& output, uint32_t timeoutMs,
            std::optional<uid_t> user) const;

    CoreTest::TempFolder scratch_;
    bool fresh_ = false;
};

// The ordinary account "nobody" that a case runs its jobs as; none, with
// the reason in whyNot, where that cannot be done (the test does not run as
// root, there is no such account, the program folder is closed to others).
const passwd* OrdinaryUser(std::string& whyNot);

// The job texts the cases share. A plain-copy backup of source (a path or
// a URL) into the world's "out"; an encrypted archive backup of it into
// "out/backup.cwa" with kArchivePassword; a restore of everything in the
// backup at from (a URL) by targetType, into the world's "rest" where the
// type takes a location.
inline const std::string kArchivePassword = "pw-Kestrel";
JobText PlainBackup(const JobWorld& world, const std::string& source, const std::string& name = "daily");
JobText ArchiveBackup(const JobWorld& world, const std::string& source, const std::string& name = "daily");
JobText RestoreFrom(const JobWorld& world, const std::string& from, const std::string& targetType,
                    const std::string& name = "_restore_daily");

// A backup that spans volumes: SpanningSource writes the world's "src" (a
// file of 3 MiB and a small one) and answers its path; SplitBackup backs a
// source up stored and unencrypted into volumes of 6 MB, "out/backup.cwa",
// "out/backup-part002.cwa" and on; Volumes lists the volume files in "out",
// the first one first.
std::string SpanningSource(const JobWorld& world);
JobText SplitBackup(const JobWorld& world, const std::string& source);
std::vector<std::string> Volumes(const JobWorld& world);

// How many times part occurs in text, the occurrences apart.
inline int CountIn(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Waits up to timeoutMs for condition, looking every 20 ms.
template <class Condition>
bool WaitUntil(Condition condition, int timeoutMs = kWaitDeadlineMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Mounts a tmpfs of megabytes on folder; false (nothing mounted) when that
// cannot be done, as without root.
bool MountSmallDisk(const std::string& folder, int megabytes);
// Unmounts it again.
void UnmountSmallDisk(const std::string& folder);
// Fills the disk that holds folder with a file "filler" in it.
void FillDisk(const std::string& folder);

// Makes job pause itself before its first file (the job's action file,
// "<jobName>.action", asks for it), whatever the machine's speed; a
// "Continue" written to that file lets it go on.
void PauseBeforeTheFirstFile(const JobWorld& world, JobText& job, const std::string& jobName);
// Whether jobName, started so, is copying and has taken its pause.
bool HeldBeforeTheFirstFile(const JobWorld& world, const std::string& jobName);

// How a run ended whose small disk filled while it copied.
struct FilledDiskRun {
    bool copying = false;  // it reached "Copying Files" before the disk filled
    bool ended = false;    // it ended within a minute after (it is killed otherwise)
    int exitCode = -1;
};
// Runs job (written to "daily.xml") in world, held by a pause before its
// first file; while it waits the small disk mounted on target is filled
// (the target had room when the job looked; something else took it), and
// the run goes on. The disk is unmounted again before this returns.
FilledDiskRun RunWhileTheDiskFills(JobWorld& world, JobText job, const std::string& target);

// Writes size bytes of a repeatable mixture to path (parents made).
void WriteSampleFile(const std::string& path, size_t size, unsigned seed);
// Every regular file below root by its path relative to root, with its
// bytes; none when root is missing.
std::map<std::string, std::string> FilesBelow(const std::string& root);
// Whether every regular file below one folder is in the other with the same
// bytes, and nothing more; the differences in why.
bool SameTree(const std::string& left, const std::string& right, std::string& why);

}  // namespace E2E
