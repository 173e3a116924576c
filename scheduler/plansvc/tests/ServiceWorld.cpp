/*
 * Builds a closed-off environment for running the service program and reads back what it did. The
 * constructor lays out the scratch folder, points the environment variables at it, and then writes
 * registry values, recorder script and settings, in that order because the later steps depend on
 * the earlier. Jobs are written as node trees, the service launches the recorder for them, and
 * each launch leaves one file that is parsed back into a record. Waiting is done by polling files
 * against a deadline. The variables belong to the whole process, so a test should hold one world
 * at a time.
 */
#include "ServiceWorld.h"

#include "ObjectRegistry/DataFolder.h"
#include "Platform/RegistryStore.h"
#include "Platform/System.h"
#include "ProcessList.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace ServiceTest {

namespace {

// Written by the recorder script and looked for by Records(), so both have to use this same
// prefix.
constexpr char kRecordPrefix[] = "run-";

// One level of a job tree, in the order its nodes were first named.
struct Node {
    std::string name;
    // Empty means that no value attribute is written, as for nodes that only group others.
    std::string value;
    std::vector<Node> children;
    // Finds or adds the child, so "Schedule/500/Type" and "Schedule/500/EndDate" end up under the
    // same two parents. The reference points into the vector and holds only until another child is
    // added to this node.
    Node& Child(const std::string& childName) {
        for (Node& child : children)
            if (child.name == childName) return child;
        children.push_back(Node{childName, "", {}});
        return children.back();
    }
};

// The job format writes texts raw between double quotes, a quote inside
// them as its escape.
std::string Escaped(const std::string& text) {
    std::string out;
    // For example, "My Job.xml" in its quotes becomes ;k06s;My Job.xml;k06s; and everything else
    // passes unchanged.
    for (const char c : text) out += c == '"' ? std::string(";k06s;") : std::string(1, c);
    return out;
}

// Calls itself for the children with two more spaces of indent per level. A node without children
// closes itself and gets no end tag.
void WriteNode(const Node& node, int depth, std::string& out) {
    out += std::string(2 * depth, ' ') + "<node name=\"" + Escaped(node.name) + "\"";
    if (!node.value.empty()) out += " value=\"" + Escaped(node.value) + "\"";
    if (node.children.empty()) {
        out += "/>\r\n";
        return;
    }
    out += ">\r\n";
    for (const Node& child : node.children) WriteNode(child, depth + 1, out);
    out += std::string(2 * depth, ' ') + "</node>\r\n";
}

std::string JobText(const std::string& jobName, const JobNodes& nodes) {
    Node root{jobName, "", {}};
    for (const auto& [path, value] : nodes) {
        Node* node = &root;
        std::istringstream levels(path);
        // Walks down one level per path part, creating what is missing. An empty path has no
        // parts, so its value lands on the root.
        for (std::string level; std::getline(levels, level, '/');) node = &node->Child(level);
        // When a path is given twice, the later value replaces the earlier one in the same place.
        node->value = value;
    }
    std::string out;
    WriteNode(root, 0, out);
    return out;
}

// Whether pid is a running service program.
bool IsService(pid_t pid) {
    // A pid can pass to another process after its owner ends, so the program name is compared
    // before anyone signals it.
    for (const Process::Entry& entry : Process::List())
        if (entry.pid == pid) return entry.name == "cwplansvc";
    return false;
}

// The local date as the job format has it, such as 2000-01-01: ten characters, which fit the
// buffer with their end mark.
std::string Today(int plusDays = 0) {
    const time_t now = std::time(nullptr) + plusDays * 86400;
    tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

}  // namespace

ProgramRun::~ProgramRun() {
    if (!process.Started() || process.IsFinished()) return;
    ::kill(process.Pid(), SIGTERM);
    // SIGTERM leaves 15 seconds for an orderly shutdown. After SIGKILL the wait collects the ended
    // child, so no zombie stays behind.
    if (!process.WaitFor(15000)) {
        ::kill(process.Pid(), SIGKILL);
        process.Wait();
    }
}

std::string Record::Variable(const std::string& name) const {
    // The equals sign is part of the comparison, so HOME does not match HOMEDIR. A variable set to
    // nothing gives an empty text, which differs from "<unset>".
    for (const std::string& entry : environment)
        if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
    return "<unset>";
}

ServiceWorld::ServiceWorld() {
    // Jobs of other users must reach the recorder and write their records.
    ::chmod(scratch_.Path().c_str(), 0755);
    for (const char* folder : {"registry", "common", "locks", "home/.config", "jobs", "data", "records", "runs"})
        fs::create_directories(Path(folder));
    ::chmod(Path("records").c_str(), 0777);
    ::setenv("CAIRNSTOW_REGISTRY_DIR", Path("registry").c_str(), 1);
    ::setenv("CAIRNSTOW_COMMON_APPDATA", Path("common").c_str(), 1);
    ::setenv("CAIRNSTOW_LOCK_DIR", Path("locks").c_str(), 1);
    // A scheduler service of the world serves no account of the machine.
    ::setenv("CAIRNSTOW_SERVICE_USERS", "", 1);
    ::setenv("CAIRNSTOW_SERVICE_DIR", ServiceFolder().c_str(), 1);
    ::setenv("CAIRNSTOW_SERVICE_BACKEND", "plain", 1);
    ::setenv("HOME", Path("home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", Path("home/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", Path("home/.local/share").c_str(), 1);
    ::unsetenv("CAIRNSTOW_SERVICE");
    ::unsetenv("INVOCATION_ID");

    // Opened only after the registry variable is set above, so that these values go into the
    // world's own registry folder.
    Core::Platform::RegistryStore machine(Core::Platform::RegistryHive::LocalMachine);
    machine.SetValue(Core::kDataFolderKey, Core::kDataFolderValue,
                     Core::Platform::RegistryValue::FromString(Path("data")));
    // The value names a program file, not a folder; the install folder is the part up to its last
    // slash.
    machine.SetValue(Core::kDataFolderKey, "path",
                     Core::Platform::RegistryValue::FromString(Core::Platform::ExecutableFolder() + "cwmain"));

    // The name holds nanoseconds and the shell's pid, so names sort by time and runs at the same
    // moment stay apart. The record is built as ".part" and renamed when finished, so a reader
    // never takes in half of one.
    std::ofstream(Recorder()) << "#!/bin/sh\n"
                                 "out=" << Path("records") << "/" << kRecordPrefix << "$(date +%s%N)-$$\n"
                                 "{ echo \"uid=$(id -u)\"; echo \"cwd=$(pwd)\";\n"
                                 "  for a in \"$@\"; do echo \"arg=$a\"; done; env | sed 's/^/env=/'; } > \"$out.part\"\n"
                                 "mv \"$out.part\" \"$out\"\n";
    ::chmod(Recorder().c_str(), 0755);
    WriteSettings();
}

ServiceWorld::~ServiceWorld() {
    // A service this world started (a test that failed half-way) is stopped
    // by its pid file, when that still names a service program.
    std::ifstream pidFile(ServiceFolder() + "/cwplansvc.pid");
    pid_t pid = 0;
    if (pidFile >> pid && pid > 0 && IsService(pid)) {
        ::kill(pid, SIGTERM);
        // Waits up to 500 x 20 ms = 10 seconds, because the scratch folder is a member and goes
        // only after this body, when the service should no longer be using it.
        for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ServiceWorld::ServiceOutput() const { return CoreTest::ReadFile(ServiceFolder() + "/cwplansvc.out"); }

void ServiceWorld::WriteSettings(const std::vector<std::string>& extra) const {
    // The old contents are dropped, so each call starts again from the default lines. The extra
    // lines come last and can therefore override a default, as the last line of a name wins.
    std::ofstream out(Path("data/cairnstow.ini"), std::ios::binary | std::ios::trunc);
    out << "job_dir=" << JobDir() << "\r\nscheduler/default_process=" << Recorder()
        << "\r\nscheduler/status_file=" << StatusFile() << "\r\nscheduler/log_file=%APPDATA%/scheduler.log\r\n";
    for (const std::string& line : extra) out << line << "\r\n";
}

void ServiceWorld::WriteJob(const std::string& fileName, const JobNodes& nodes) const {
    WriteJob(fileName, nodes, ::geteuid());
}

void ServiceWorld::WriteJob(const std::string& fileName, const JobNodes& nodes, uid_t owner) const {
    // The temporary file lies in the same scratch folder but outside the job folder. The rename
    // thus stays a single step, and the service sees either no job or a complete one.
    const std::string temporary = Path("runs/" + fileName + ".new");
    // The root node takes the file name without its last extension: "My Job.xml" gives "My Job".
    std::ofstream(temporary, std::ios::binary | std::ios::trunc)
        << JobText(fileName.substr(0, fileName.rfind('.')), nodes);
    ::chmod(temporary.c_str(), 0600);
    // Giving a file to another user needs root rights. A failure ends the test program, since a
    // job with the wrong owner would make the results meaningless.
    if (owner != ::geteuid() && ::chown(temporary.c_str(), owner, owner) != 0) std::abort();
    fs::rename(temporary, JobDir() + "/" + fileName);
}

// Midnight of today has already passed, so the request is due at once, and the end date of
// tomorrow keeps it valid if the test runs across midnight. The number after -r repeats the
// schedule's node name.
JobNodes ServiceWorld::RunRequest(const std::string& jobName) {
    return {{"Schedule/500/Type", "Now"},
            {"Schedule/500/BeginDate", Today()},
            {"Schedule/500/EndDate", Today(1)},
            {"Schedule/500/StartTime", "00:00:00"},
            {"Schedule/500/Args", "\"" + jobName + ".xml\" -r500"},
            {"Settings/Backup/BackupType", "Full"}};
}

// The dates span a century and both day groups are on, so starttime alone decides when the job is
// due.
JobNodes ServiceWorld::Daily(const std::string& jobName, const std::string& starttime) {
    return {{"Schedule/001/Type", "Daily"},         {"Schedule/001/StartTime", starttime},
            {"Schedule/001/BeginDate", "2000-01-01"}, {"Schedule/001/EndDate", "2100-12-31"},
            {"Schedule/001/Weekdays", "1"},          {"Schedule/001/Weekends", "1"},
            {"Schedule/001/Args", "\"" + jobName + ".xml\" -r001"}};
}

std::pair<int, std::string> ServiceWorld::Run(const std::vector<std::string>& arguments, uint32_t timeoutMs) const {
    ProgramRun run = Start(arguments);
    // Stays -2 only when the time runs out. The program is then killed and waited for before its
    // output is read, so the text can no longer grow.
    int status = -2;
    if (run.process.WaitFor(timeoutMs)) status = run.process.ExitCode();
    else {
        ::kill(run.process.Pid(), SIGKILL);
        run.process.Wait();
    }
    return {status, CoreTest::ReadFile(run.outputFile)};
}

ProgramRun ServiceWorld::Start(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{Core::Platform::ExecutableFolder() + "cwplansvc"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Core::Platform::StartOptions options;
    options.workingFolder = Path("runs");
    // The counter gives each start its own file, output-1, output-2 and so on; it is mutable
    // because starting leaves the world itself unchanged.
    options.outputFile = Path("runs/output-" + std::to_string(++runs_));
    return ProgramRun{Core::Platform::ChildProcess::Start(argv, options), options.outputFile};
}

std::vector<Record> ServiceWorld::Records() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Path("records"))) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kRecordPrefix, 0) == 0 && name.find(".part") == std::string::npos)
            files.push_back(entry.path().string());
    }
    // A folder is listed in no fixed order. The time stamps in the names have equal length, so
    // sorting them as text puts the oldest run first.
    std::sort(files.begin(), files.end());
    std::vector<Record> records;
    for (const std::string& file : files) {
        Record record;
        std::istringstream lines(CoreTest::ReadFile(file));
        for (std::string line; std::getline(lines, line);) {
            // Each line is sorted by its prefix and lines without one are dropped, so an argument
            // with a line break keeps only its first line.
            if (line.rfind("uid=", 0) == 0) record.uid = static_cast<uid_t>(std::stoul(line.substr(4)));
            else if (line.rfind("cwd=", 0) == 0) record.folder = line.substr(4);
            else if (line.rfind("arg=", 0) == 0) record.argv.push_back(line.substr(4));
            else if (line.rfind("env=", 0) == 0) record.environment.push_back(line.substr(4));
        }
        records.push_back(record);
    }
    return records;
}

bool ServiceWorld::WaitForRecords(size_t count, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The records are counted before the clock is looked at, so a timeout of 0 still gets one
    // check.
    while (Records().size() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Polls every 20 ms and reads the whole file each time, so it also finds a text that was written
// in several pieces.
bool WaitForText(const std::string& file, const std::string& part, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (CoreTest::ReadFile(file).find(part) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int CountText(const std::string& file, const std::string& part) {
    const std::string text = CoreTest::ReadFile(file);
    int count = 0;
    // Goes on behind each match, so overlapping ones count once: "aa" occurs twice in "aaaa". The
    // part must not be empty, or the search would never move on.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

}  // namespace ServiceTest
