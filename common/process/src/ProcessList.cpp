// The process list read from /proc, and ending processes by signal.
#include "ProcessList.h"

#include "Platform/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace Process {
namespace {

// WaitGone sleeps this long between two looks, so the end of a process is noticed up to about one
// step late and a wait can overrun its timeout by as much.
constexpr auto kPollStep = std::chrono::milliseconds(20);

// The whole of a small /proc file; empty when it cannot be read.
std::string ReadProcFile(const std::string& path) {
    std::string text;
    const Core::Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.IsOpen()) Core::Platform::ReadAll(file.Get(), text);
    return text;
}

struct StatFields {
    std::string command;
    char state = '?';
    uint64_t startTicks = 0;
};

// Reads "pid (command) state ... starttime ..." of /proc/<pid>/stat; the
// command may hold blanks and parentheses, so it ends at the last ")".
bool ReadStat(pid_t pid, StatFields& fields) {
    // For "7 (a) b) S 1 ..." the first "(" is at 2 and the last ")" at 7, which gives the command
    // "a) b" and puts the state letter at 9. An empty text, from a process already gone, fails the
    // test for the parentheses.
    const std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    fields.command = text.substr(open + 1, close - open - 1);
    // After ") " come the fields from the third on; the start time is the 22nd.
    size_t position = close + 2;
    // Nineteen steps, for the fields 3 to 21, leave position on the first digit of the 22nd. A
    // text that runs out of blanks before that is refused.
    for (int field = 3; field < 22 && position < text.size(); ++field) {
        if (field == 3) fields.state = text[position];
        position = text.find(' ', position);
        if (position == std::string::npos) return false;
        ++position;
    }
    fields.startTicks = std::strtoull(text.c_str() + position, nullptr, 10);
    return true;
}

bool ReadRealUid(pid_t pid, uid_t& uid) {
    const std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/status");
    // The leading newline ties the match to the start of a line. The five characters matched are
    // skipped, strtoul passes over the blank that follows and stops after the first number, which
    // is the real user id; the effective one comes later on the line.
    const size_t line = text.find("\nUid:");
    if (line == std::string::npos) return false;
    uid = static_cast<uid_t>(std::strtoul(text.c_str() + line + 5, nullptr, 10));
    return true;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name of the executable, else of the first argument, else the
// kernel's command name.
std::string ProgramName(pid_t pid, const std::string& command) {
    const std::string base = "/proc/" + std::to_string(pid);
    char target[4096];
    const ssize_t length = ::readlink((base + "/exe").c_str(), target, sizeof target - 1);
    // readlink writes no terminating zero, so the string is built from the length. A failure gives
    // -1 and falls through to the arguments.
    if (length > 0) {
        std::string path(target, static_cast<size_t>(length));
        constexpr std::string_view kDeleted = " (deleted)";
        // The kernel adds this ending once the executable has been removed or replaced on disk.
        // Left on, a job still running from the old file would no longer match its name.
        if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
        const std::string file = FileNameOf(path);
        if (!file.empty()) return file;
    }
    // Arguments are separated by zero bytes, so the cut leaves the first one. Kernel threads have
    // none and end up with the command name.
    const std::string arguments = ReadProcFile(base + "/cmdline");
    const std::string file = FileNameOf(arguments.substr(0, arguments.find('\0')));
    return file.empty() ? command : file;
}

// The name as compared: lower-cased, without a trailing ".exe".
std::string ComparedName(std::string_view name) {
    std::string text(name);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Lower-casing comes first so that ".EXE" is caught too. A name that is just ".exe" is kept
    // whole, since it would otherwise become empty.
    if (text.size() > 4 && text.ends_with(".exe")) text.resize(text.size() - 4);
    return text;
}

bool ReadEntry(pid_t pid, Entry& entry) {
    StatFields fields;
    // Nothing is written to entry until all three tests have passed, so a false answer leaves the
    // caller's entry as it was.
    if (!ReadStat(pid, fields) || fields.state == 'Z' || !ReadRealUid(pid, entry.uid)) return false;
    entry.pid = pid;
    entry.name = ProgramName(pid, fields.command);
    entry.startTicks = fields.startTicks;
    return true;
}

// Waits up to timeout for the process to go; true when it has.
bool WaitGone(const Entry& entry, std::chrono::milliseconds timeout) {
    // The steady clock keeps the wait right when the system time is changed. The process is looked
    // at before the deadline is, so even a timeout of 0 checks once.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (IsAlive(entry)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

}  // namespace

std::vector<Entry> List() {
    std::vector<Entry> entries;
    DIR* folder = ::opendir("/proc");
    if (folder == nullptr) return entries;
    while (const dirent* item = ::readdir(folder)) {
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        // This passes over the entries of /proc that are not processes: "self" converts to 0, and
        // a name with anything after its digits leaves end short of the terminator.
        if (pid <= 0 || *end != '\0') continue;
        Entry entry;
        if (ReadEntry(static_cast<pid_t>(pid), entry)) entries.push_back(std::move(entry));
    }
    ::closedir(folder);
    return entries;
}

bool SameProgramName(std::string_view name, std::string_view listed) { return ComparedName(name) == ComparedName(listed); }

bool IsProcessRunning(std::string_view name, bool sameUserOnly) {
    Entry ignored;
    return FindFirst(name, sameUserOnly ? ::getuid() : kAnyUser, ignored);
}

bool FindFirst(std::string_view name, uid_t owner, Entry& found) {
    for (Entry& entry : List()) {
        if (SameProgramName(name, entry.name) && (owner == kAnyUser || entry.uid == owner)) {
            found = std::move(entry);
            return true;
        }
    }
    return false;
}

bool Read(pid_t pid, Entry& found) { return pid > 0 && ReadEntry(pid, found); }

bool IsAlive(const Entry& entry) {
    StatFields fields;
    // The start time is what tells the listed process from a later one that was given the same id.
    return ReadStat(entry.pid, fields) && fields.state != 'Z' && fields.startTicks == entry.startTicks;
}

int End(const Entry& entry, uint32_t graceMs) {
    // This look comes before the signal so that an entry whose id was reused does not get a
    // stranger terminated.
    if (!IsAlive(entry)) return 0;
    // ESRCH means that the process went between the look and the signal, which counts as success.
    // Other errors, such as EPERM, go back to the caller.
    if (::kill(entry.pid, SIGTERM) != 0) return errno == ESRCH ? 0 : errno;
    if (WaitGone(entry, std::chrono::milliseconds(graceMs))) return 0;
    if (::kill(entry.pid, SIGKILL) != 0) return errno == ESRCH ? 0 : errno;
    // With graceMs 300 the whole call can take about 600 ms, 300 after each signal. A zombie
    // counts as gone, so the wait does not depend on the parent reaping it.
    return WaitGone(entry, std::chrono::milliseconds(graceMs)) ? 0 : ETIMEDOUT;
}

int KillProcessByName(std::string_view name) {
    const uid_t self = ::getuid();
    int signalled = 0;
    for (const Entry& entry : List()) {
        // The kill stands last in the chain, so it is sent only when name, user and pid have all
        // passed, and a refused signal is not counted.
        if (SameProgramName(name, entry.name) && entry.uid == self && entry.pid != ::getpid() && ::kill(entry.pid, SIGKILL) == 0)
            ++signalled;
    }
    return signalled;
}

}  // namespace Process
