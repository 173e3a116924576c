/*
 * Gives a test a folder tree of its own, points the job program at it through environment
 * variables and runs the program there as a child process. Jobs are built as trees of named nodes
 * and written out as text; a running job is then steered through small files beside the job file
 * and watched through its status file and logs. The variables belong to the whole test process, so
 * a world must exist before a job starts, and a later world takes over from an earlier one. The
 * free functions build on this with sample files, ready-made jobs, paused runs and small disks
 * that fill up.
 */
#include "JobWorld.h"

#include "JobText.h"
#include "Platform/NamedLock.h"
#include "Platform/System.h"
#include "String/MString.h"
#include "String/StringList.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace E2E {

namespace {

// Appended to ExecutableFolder() as it stands, which relies on that path ending in a slash.
constexpr char kJobProgram[] = "cwjob";
// The data folder a run uses by default in the world (CAIRNSTOW_COMMON_APPDATA).
constexpr char kDataFolder[] = "common/Morvane/Cairnstow/2";

// The leading :: reaches the program's own JobText, since inside E2E the plain name means the
// class of the tests. The result is copied into a string while the temporary it views is still
// alive.
std::string Escaped(const std::string& text) {
    return std::string(::JobText::EscapeQuotes(Core::MString(text.c_str())).view());
}

// Empty levels are dropped, so "/a//b/" gives "a" and "b", and an absolute path does not begin
// with an empty level.
std::vector<std::string> Levels(const std::string& text, char separator) {
    std::vector<std::string> levels;
    std::string level;
    for (char c : text) {
        if (c == separator) {
            if (!level.empty()) levels.push_back(level);
            level.clear();
        } else {
            level += c;
        }
    }
    // The last level has no separator after it and would be lost without this.
    if (!level.empty()) levels.push_back(level);
    return levels;
}

}  // namespace

// Finds a child by its name or appends it, so paths with a common beginning share their nodes.
// Callers go on from the returned node at once and keep no reference to a sibling, which a later
// append could make invalid.
JobText::Node& JobText::Node::Child(const std::string& childName) {
    for (Node& child : children)
        if (child.name == childName) return child;
    children.push_back(Node{childName, "", {}});
    return children.back();
}

// "Targets/001/Location" leads through three nodes, made where they are missing, and the value
// goes to the last. Setting the same path again replaces the value, which lets a test adjust a
// ready-made job. Slashes in the value are left alone.
JobText& JobText::Set(const std::string& path, const std::string& value) {
    Node* node = &root_;
    for (const std::string& level : Levels(path, '/')) node = &node->Child(level);
    node->value = value;
    return *this;
}

JobText& JobText::Include(const std::string& pathOrUrl) { return Mark("include", pathOrUrl, "include"); }

JobText& JobText::Exclude(const std::string& path) { return Mark("exclude", path, "exclude"); }

JobText& JobText::Mark(const char* list, const std::string& pathOrUrl, const char* value) {
    Node* node = &root_.Child("Sources").Child(list);
    const size_t scheme = pathOrUrl.find("://");
    const std::string rest = scheme == std::string::npos ? pathOrUrl : pathOrUrl.substr(scheme + 3);
    // A URL of an absolute path has the root in its first level ("cwa:///");
    // one of a named place has the bare scheme ("outlook://").
    const std::string head = scheme == std::string::npos ? "file:///"
                             : pathOrUrl.substr(0, scheme + 3) + (rest.starts_with('/') ? "/" : "");
    node = &node->Child(head);
    // Where nothing follows the scheme, this loop does not run and the value goes to the head
    // itself.
    for (const std::string& level : Levels(rest, '/')) node = &node->Child(level);
    node->value = value;
    return *this;
}

// Takes the levels as they are, for names that hold a slash themselves or a first level that Mark
// would not build.
JobText& JobText::IncludeLevels(const std::vector<std::string>& levels) {
    Node* node = &root_.Child("Sources").Child("include");
    for (const std::string& level : levels) node = &node->Child(level);
    node->value = "include";
    return *this;
}

// Writes a node and then its children in the order in which they were added, two blanks deeper for
// each level.
void JobText::Write(const Node& node, int depth, std::string& out) {
    out += std::string(2 * depth, ' ') + "<node name=\"" + Escaped(node.name) + "\"";
    std::string value = Escaped(node.value);
    // "ssword" matches the name with a large or a small P. The text is scrambled after its quotes
    // are escaped, together with the length of the node's name, 8 for "Password"; the order and
    // the number both shape the value written. An empty password stays empty.
    if (node.name.find("ssword") != std::string::npos && !value.empty())
        value = std::string(::JobText::Scramble(Core::MString(value.c_str()), static_cast<int>(node.name.size())).view());
    // A node set to an empty value is written just like one that never got a value.
    if (!value.empty()) out += " value=\"" + value + "\"";
    if (node.children.empty()) {
        out += "/>\r\n";
        return;
    }
    out += ">\r\n";
    for (const Node& child : node.children) Write(child, depth + 1, out);
    out += std::string(2 * depth, ' ') + "</node>\r\n";
}

// The job's name is put on a copy of the root, so writing leaves the job unchanged and it can be
// extended and written again.
std::string JobText::Text() const {
    Node root = root_;
    root.name = name_;
    std::string out;
    Write(root, 0, out);
    return out;
}

JobWorld::JobWorld(WorldStart start) : fresh_(start == WorldStart::FreshInstall) {
    // A fresh install gets no jobs folder here; WriteJob makes one below the data folder when a
    // test needs it.
    for (const char* folder : {"registry", "common", "lock", "home/.config", "jobs", "logs", "scripts", "temp"})
        if (!fresh_ || std::string_view(folder) != "jobs") fs::create_directories(Path(folder));
    ::setenv("CAIRNSTOW_REGISTRY_DIR", Path("registry").c_str(), 1);
    ::setenv("CAIRNSTOW_COMMON_APPDATA", Path("common").c_str(), 1);
    ::setenv("CAIRNSTOW_LOCK_DIR", Path("lock").c_str(), 1);
    // A scheduler service of the world serves no account of the machine.
    ::setenv("CAIRNSTOW_SERVICE_USERS", "", 1);
    ::setenv("HOME", Path("home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", Path("home/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", Path("home/.local/share").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const std::string dataFolder = Path(kDataFolder);
    // A link can be made before its target exists. In a fresh world it dangles until the data
    // folder is created, and the world's paths stay the same in both kinds of start.
    fs::create_directory_symlink(dataFolder, DataDir());
    // Stops before the data folder and the settings file are made, so that a job meets the state
    // of a first start.
    if (fresh_) return;
    fs::create_directories(dataFolder);
    // The settings turn each folder the program uses to one inside the world. The unnamed stream
    // is closed at the end of the statement, so the file is complete before any job can start.
    std::ofstream(dataFolder + "/cairnstow.ini", std::ios::binary)
        << "log_dir=" << LogDir() << "\r\njob_dir=" << JobDir() << "\r\nscript_dir=" << ScriptDir()
        << "\r\ntemp_dir=" << Path("temp") << "\r\nappdata=" << dataFolder << "\r\n";
}

// A verify run can outlive the process a test has waited for. The wait comes before the members
// and bases are destroyed, so such a run has up to 30 seconds to finish first.
JobWorld::~JobWorld() { WaitForJobsToEnd(30000); }

// Replaces a job file of the same name, so a test can run a changed job under its old name. The
// file ends up readable and writable by its owner alone.
void JobWorld::WriteJob(const std::string& fileName, const JobText& job) const {
    if (fresh_) fs::create_directories(Path(kDataFolder) + "/jobs");  // through no link: DataDir() may dangle yet
    const std::string path = JobDir() + "/" + fileName;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << job.Text();
    ::chmod(path.c_str(), 0600);
}

// Writes under another name and renames within the same folder, which is one atomic step. A
// running job that looks for the file sees it whole or not at all, never half written.
void JobWorld::WriteSideFile(const std::string& fileName, const std::string& text) const {
    const std::string path = JobDir() + "/" + fileName;
    std::ofstream(path + ".new", std::ios::binary) << text;
    fs::rename(path + ".new", path);
}

std::string JobWorld::JobFile(const std::string& fileName) const { return CoreTest::ReadFile(JobDir() + "/" + fileName); }

// Reads the file anew at each call, so it can serve as the condition of a wait.
std::string JobWorld::StatusValue(const std::string& fileName, const std::string& name) const {
    return Core::StringList::FromText(JobFile(fileName)).Value(name);
}

std::vector<std::string> JobWorld::Log(const std::string& name) const {
    return Core::StringList::FromText(LogText(name)).Lines();
}

std::string JobWorld::LogText(const std::string& name) const { return CoreTest::ReadFile(LogDir() + "/" + name); }

// Gives the index of the first line at or after `from` that holds the part, or -1. With the number
// of lines before a run as `from`, only lines added since are searched: in a log of 3 lines, a
// search from 3 finds nothing until a fourth is written.
int JobWorld::LogLine(const std::string& name, const std::string& part, int from) const {
    const std::vector<std::string> lines = Log(name);
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[i].find(part) != std::string::npos) return i;
    return -1;
}

// Returns while the job is still running, so the caller has to wait for it or end it. The working
// folder is the world's root.
Core::Platform::ChildProcess JobWorld::StartJob(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{Core::Platform::ExecutableFolder() + kJobProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    return Core::Platform::ChildProcess::Start(argv, Root());
}

// Lets several jobs of one world run side by side, each with a lock folder of its own. The
// variable is changed for the whole test process and set back after the start, so no other job may
// be started in between from another thread.
Core::Platform::ChildProcess JobWorld::StartJobWithItsOwnLock(const std::string& jobName) const {
    const std::string lockFolder = Path("lock-" + jobName);
    fs::create_directories(lockFolder);
    ::setenv("CAIRNSTOW_LOCK_DIR", lockFolder.c_str(), 1);
    Core::Platform::ChildProcess run = StartJob({jobName + ".xml"});
    ::setenv("CAIRNSTOW_LOCK_DIR", Path("lock").c_str(), 1);
    return run;
}

// Gives the job's exit code, or -2 when the time ran out and the job was killed.
int JobWorld::RunJob(const std::vector<std::string>& args, uint32_t timeoutMs) const {
    Core::Platform::ChildProcess job = StartJob(args);
    if (!job.WaitFor(timeoutMs)) {
        ::kill(job.Pid(), SIGKILL);
        // Waits once more after the kill, so that the process is gone when the test goes on.
        job.Wait();
        return -2;
    }
    return job.ExitCode();
}

int JobWorld::RunJob(const std::vector<std::string>& args, std::string& output, uint32_t timeoutMs) const {
    return Run(args, output, timeoutMs, std::nullopt);
}

int JobWorld::RunJobAs(uid_t user, const std::vector<std::string>& args, std::string& output,
                       uint32_t timeoutMs) const {
    return Run(args, output, timeoutMs, user);
}

// Serves the calls that want the output: -3 means the program did not start, -2 that it ran too
// long and was killed. An empty user leaves the account as it is.
int JobWorld::Run(const std::vector<std::string>& args, std::string& output, uint32_t timeoutMs,
                  std::optional<uid_t> user) const {
    std::vector<std::string> argv{Core::Platform::ExecutableFolder() + kJobProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    Core::Platform::StartOptions options;
    options.user = user;
    options.workingFolder = Root();
    options.outputFile = Path("output.txt");
    // Without this, a run that writes nothing could be credited with the output of the one before.
    fs::remove(options.outputFile);
    Core::Platform::ChildProcess job = Core::Platform::ChildProcess::Start(argv, options);
    if (!job.Started()) return -3;
    const bool ended = job.WaitFor(timeoutMs);
    if (!ended) {
        ::kill(job.Pid(), SIGKILL);
        job.Wait();
    }
    // Read after a kill as well, so a test can show how far a run that hung had come.
    output = CoreTest::ReadFile(options.outputFile);
    return ended ? job.ExitCode() : -2;
}

// Hands the world to another user so that jobs can run under that account. Failures are collected
// and the rest is still tried; an empty result means that all went well.
std::string JobWorld::GiveTo(uid_t user, gid_t group) const {
    std::string failed;
    auto give = [&](const fs::path& path) {
        // lchown changes a link itself and not what it points to; the folder behind the data link
        // is reached by its own path in the walk.
        if (::lchown(path.c_str(), user, group) != 0) failed += path.string() + "; ";
    };
    if (::chmod(Root().c_str(), 0755) != 0) failed += Root() + " (mode); ";
    for (const auto& entry : fs::recursive_directory_iterator(Root())) give(entry.path());
    give(Root());
    // Done after the walk, which would otherwise give this folder away too. It belongs to root
    // with mode 01777: any account may create locks in it, but the sticky bit keeps ordinary users
    // from removing each other's.
    const std::string machineLocks = Path("lock/global");
    fs::create_directories(machineLocks);
    if (::lchown(machineLocks.c_str(), 0, 0) != 0 || ::chmod(machineLocks.c_str(), 01777) != 0)
        failed += machineLocks + "; ";
    return failed;
}

int JobWorld::RunServiceAction(const std::string& action) const {
    Core::Platform::StartOptions options;
    options.outputFile = Path("service/actions.out");
    Core::Platform::ChildProcess run =
        Core::Platform::ChildProcess::Start({Core::Platform::ExecutableFolder() + "cwplansvc", action}, options);
    // A timeout gives -2 as with RunJob, but here the process is not killed.
    if (!run.WaitFor(30000)) return -2;
    return run.ExitCode();
}

// Looks every 20 ms whether the job process lock is still held. The lock is asked before the
// clock, so a free lock gives true even with a timeout of 0, and the steady clock keeps a change
// of the system time from bending the wait.
bool JobWorld::WaitForJobsToEnd(uint32_t timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Core::Platform::NamedLock::IsHeld("Global\\Cairnstow Job Process")) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Jobs name their scripts without a path, as the settings point script_dir to this folder. The
// stream is closed before the script can run, since Linux refuses to execute a file that is still
// open for writing.
std::string JobWorld::WriteScript(const std::string& name, const std::string& text) const {
    const std::string path = ScriptDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), 0755);
    return path;
}

// False tells the test that it has no small disk to use: without root the mount is not even tried.
// The folder stands in single quotes in the command, so its name must not hold one.
bool MountSmallDisk(const std::string& folder, int megabytes) {
    fs::create_directories(folder);
    const std::string command =
        "mount -t tmpfs -o size=" + std::to_string(megabytes) + "m tmpfs '" + folder + "' 2>/dev/null";
    return ::geteuid() == 0 && std::system(command.c_str()) == 0;
}

// The lazy unmount (-l) detaches the folder at once, even if some process still has a file open
// there.
void UnmountSmallDisk(const std::string& folder) { std::system(("umount -l '" + folder + "'").c_str()); }

// Writes blocks of 1 MiB until one no longer fits, and leaves the file there so that the disk
// stays full. Meant for a folder from MountSmallDisk; on an ordinary disk it would use up the
// machine's space.
void FillDisk(const std::string& folder) {
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::string block(1 << 20, 'z');
    // The flush brings a full disk to light as a failed stream; bytes kept in a buffer would let
    // the loop go on for another round.
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
}

// Has to be called before the job is written, since it changes the job; it also replaces a
// before-command set earlier.
void PauseBeforeTheFirstFile(const JobWorld& world, JobText& job, const std::string& jobName) {
    // A script of the job's own: several held jobs of one world each pause themselves.
    const std::string script = "pause-" + jobName + ".cmd";
    job.Set("Settings/Actions/ExecBeforeBackup", "\"" + script + ";;min_time=0\"");
    // The script writes a new file and renames it, for the same reason as WriteSideFile. The
    // doubled backslashes leave \r\n in the script, which printf turns into the line end.
    world.WriteScript(script, "#!/bin/sh\ncd '" + world.JobDir() + "'\nprintf 'Action=Pause\\r\\n' > " + jobName +
                                  ".action.new && mv " + jobName + ".action.new " + jobName + ".action\n");
}

// The task alone is not enough, as the run may not have read the pause yet; the missing action
// file shows that it has.
bool HeldBeforeTheFirstFile(const JobWorld& world, const std::string& jobName) {
    return world.StatusValue(jobName + ".status", "CurrentTask") == "Copying Files" &&
           !fs::exists(world.JobDir() + "/" + jobName + ".action");
}

// Pauses the job, fills the disk, lets the job continue and collects how it ended. The job is
// taken by value, so the caller's copy does not get the pause, and its files are named "daily"
// whatever name it was built with.
FilledDiskRun RunWhileTheDiskFills(JobWorld& world, JobText job, const std::string& target) {
    // Held before its first file, however fast the machine copies: the job
    // meets the full disk in a write, never by counting its own bytes.
    PauseBeforeTheFirstFile(world, job, "daily");
    world.WriteJob("daily.xml", job);
    Core::Platform::ChildProcess run = world.StartJob({"daily.xml"});
    FilledDiskRun result;
    // The second wait is made only if the first succeeded. The steps below run in either case, so
    // the disk is always released, and the test has to look at `copying` to know whether the pause
    // held.
    result.copying = WaitUntil([&] { return world.StatusValue("daily.status", "CurrentTask") == "Copying Files"; }) &&
                     WaitUntil([&] { return !fs::exists(world.JobDir() + "/daily.action"); });
    FillDisk(target);
    world.WriteSideFile("daily.action", "Action=Continue\r\n");
    result.ended = run.WaitFor(60000);
    if (result.ended) {
        result.exitCode = run.ExitCode();
    } else {
        ::kill(run.Pid(), SIGKILL);
        run.Wait();
    }
    // Comes after the run has ended or been killed; the filler goes with the disk, which lived in
    // memory.
    UnmountSmallDisk(target);
    return result;
}

// The same size and seed give the same bytes on each machine, as the sequence of mt19937 is fixed
// by the standard, so a file can be made again for a comparison.
void WriteSampleFile(const std::string& path, size_t size, unsigned seed) {
    fs::create_directories(fs::path(path).parent_path());
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Every seventh byte, from 0 on, is random and the others follow the alphabet by position:
    // byte 1 is 'b', byte 6 'g', byte 7 random, byte 8 'i'. The content can be compressed, yet
    // different seeds give different files.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 7 == 0 ? random() : 'a' + i % 26);
    std::ofstream(path, std::ios::binary) << bytes;
}

// Maps the path below the root to the whole content. A missing root gives an empty map, and empty
// folders do not show up.
std::map<std::string, std::string> FilesBelow(const std::string& root) {
    std::map<std::string, std::string> found;
    if (!fs::exists(root)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            found[fs::relative(entry.path(), root).string()] = CoreTest::ReadFile(entry.path().string());
    return found;
}

// Compares names and contents in both directions and lists each difference in `why`. An empty left
// side is never the same, so a backup of nothing cannot pass; if both sides are empty, the result
// is false with `why` empty.
bool SameTree(const std::string& left, const std::string& right, std::string& why) {
    why.clear();
    const auto a = FilesBelow(left);
    const auto b = FilesBelow(right);
    for (const auto& [name, bytes] : a) {
        auto other = b.find(name);
        if (other == b.end())
            why += "missing " + name + "; ";
        else if (other->second != bytes)
            why += "differs " + name + "; ";
    }
    for (const auto& [name, bytes] : b)
        if (a.find(name) == a.end()) why += "extra " + name + "; ";
    return why.empty() && !a.empty();
}

// The copies land in "out" below their whole source path. A test that needs another target sets
// Targets/001/Location again.
JobText PlainBackup(const JobWorld& world, const std::string& source, const std::string& name) {
    JobText job(name);
    job.Set("Targets/001/Location", "file://" + world.Path("out"));
    job.Set("Targets/001/Format", "NATIVE");
    job.Include(source);
    return job;
}

// The password is given in plain text here and scrambled when the job is written.
JobText ArchiveBackup(const JobWorld& world, const std::string& source, const std::string& name) {
    JobText job(name);
    job.Set("Targets/001/Location", "file://" + world.Path("out"));
    job.Set("Targets/001/File", "backup.cwa");
    job.Set("Targets/001/Format", "cwa");
    job.Set("Settings/Compression/CompressionLevel", "Normal");
    job.Set("Settings/Security/SecurityLevel", "High");
    job.Set("Settings/Security/Password", kArchivePassword);
    job.Include(source);
    return job;
}

// Gives null and a reason when jobs cannot be run as another user, so a test can skip itself and
// say why. The entry lies in storage that getpwnam may reuse, so take what is needed from it
// before another lookup.
const passwd* OrdinaryUser(std::string& whyNot) {
    if (::geteuid() != 0) {
        whyNot = "runs jobs as another user, which needs root";
        return nullptr;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        whyNot = "no user \"nobody\" to run the jobs as";
        return nullptr;
    }
    if (::access(Core::Platform::ExecutableFolder().c_str(), R_OK | X_OK) != 0) {
        whyNot = "the program folder is closed to other users";
        return nullptr;
    }
    return nobody;
}

std::string SpanningSource(const JobWorld& world) {
    const std::string source = world.Path("src");
    WriteSampleFile(source + "/big.bin", 3 << 20, 7);
    WriteSampleFile(source + "/small.txt", 100, 8);
    return source;
}

// Neither compressed nor encrypted, so the size of the archive follows from that of the source.
JobText SplitBackup(const JobWorld& world, const std::string& source) {
    JobText job("daily");
    job.Set("Targets/001/Location", "file://" + world.Path("out"));
    job.Set("Targets/001/File", "backup.cwa");
    job.Set("Targets/001/Format", "cwa");
    job.Set("Targets/001/Size", "6MB");
    job.Set("Settings/Compression/CompressionLevel", "None");
    job.Set("Settings/Security/SecurityLevel", "None");
    job.Include(source);
    return job;
}

// Lists the first volume and then the parts from 2 on, in order: backup.cwa, backup-part002.cwa,
// backup-part003.cwa. The first missing number ends the list, so a part behind a gap does not
// appear.
std::vector<std::string> Volumes(const JobWorld& world) {
    std::vector<std::string> volumes;
    if (fs::exists(world.Path("out/backup.cwa"))) volumes.push_back(world.Path("out/backup.cwa"));
    for (int n = 2; fs::exists(world.Path("out/backup-part00" + std::to_string(n) + ".cwa")); ++n)
        volumes.push_back(world.Path("out/backup-part00" + std::to_string(n) + ".cwa"));
    return volumes;
}

// The source is named twice, as a plain value in "From" and as a marked path in the include list.
// The target is always "rest", also for a type that restores elsewhere.
JobText RestoreFrom(const JobWorld& world, const std::string& from, const std::string& targetType,
                    const std::string& name) {
    JobText job(name);
    job.Set("From", from);
    job.Include(from);
    job.Set("Targets/001/TargetType", targetType);
    job.Set("Targets/001/Location", "file://" + world.Path("rest"));
    return job;
}

}  // namespace E2E
