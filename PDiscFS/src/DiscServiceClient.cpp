#include "DiscServiceClient.h"

#include "DiscClock.h"
#include "DiscDrives.h"
#include "DiscShared.h"
#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "Platform/ProcessLauncher.h"
#include "ProcessList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

namespace DiscService {
namespace {

constexpr char kServiceName[] = "cwdiscd";
// Where the service keeps its process id, in its command folder.
constexpr char kPidFileName[] = "cwdiscd.pid";
constexpr int kDefaultTimeoutSeconds = 3600;
constexpr int kReadAttempts = 10;
// A service answers "shutdown" at once and ends; one that does not within
// this time no longer answers at all.
constexpr long kShutdownAnswerSeconds = 10;
// How long a service started here is given to end after "shutdown", and after
// SIGTERM, before it is ended with SIGTERM, then SIGKILL.
constexpr uint32_t kServiceEndMs = 5000;

struct ClientState {
    std::recursive_mutex lock;  // around the work on the command files
    int serviceState = 0;       // 0 not looked for, 2 taken to run
    bool used = false;          // a command went to the service since the library loaded or it was ended
    std::unique_ptr<Core::Platform::ChildProcess> service;  // the one this library started
    // The command folder and the time-out of the last command, for the
    // shutdown at unload, when the settings may be gone already.
    std::string folder;
    long timeoutSeconds = 3600;
    std::mutex replaceLock;
    Action replacement;
};

ClientState& State() {
    static ClientState* state = new ClientState;
    return *state;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The value of key in lines of "key=value", the key compared ignoring case.
std::string ValueOf(const std::vector<std::string>& lines, const std::string& key) {
    for (const std::string& line : lines) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos && Lower(line.substr(0, equals)) == key) return line.substr(equals + 1);
    }
    return {};
}

// Lines split at CR LF, CR or LF.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool FileExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// Writes the command by temporary file and rename, readable by this user only.
void WriteCommandFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Core::RaiseWithSystemText(kCdActionCode, "Unable to write " + path, errno);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            Core::RaiseWithSystemText(kCdActionCode, "Unable to write " + path, error);
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Core::RaiseWithSystemText(kCdActionCode, "Unable to write " + path, error);
    }
}

// Whether the service of this command folder runs: the process whose id it
// keeps in the folder's pid file is alive, this user's and cwdiscd. A
// service of the user that serves another folder would never answer here.
bool ServiceRunning(const std::string& folder) {
    std::string text;
    const Core::Platform::FileDescriptor file(::open((folder + "/" + kPidFileName).c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen() || Core::Platform::ReadAll(file.Get(), text) != 0) return false;
    char* end = nullptr;
    const long pid = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || pid <= 0) return false;
    Process::Entry service;
    return Process::Read(static_cast<pid_t>(pid), service) && service.uid == ::getuid() &&
           Process::SameProgramName(kServiceName, service.name);
}

// Raises when the service this library started has ended without answering.
void CheckServiceAlive(const std::string& action, const std::string& resultFile) {
    ClientState& state = State();
    if (state.service != nullptr && state.service->IsFinished() && !FileExists(resultFile))
        Core::Raise(kCdActionCode, "The disc-writing service ended while waiting for: " + action);
}

long TimeoutSetting() {
    const std::string text = Setting("cdw/timeout");
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? kDefaultTimeoutSeconds : parsed;
}

void EnsureServiceRunning(const std::string& folder, const std::string& commandFile, const std::string& resultFile) {
    ClientState& state = State();
    if (state.serviceState != 0) return;
    if (!ServiceRunning(folder)) {
        const std::string program = std::string(Core::GetAppPath()) + kServiceName;
        const std::string log = LogFolder() + "/cwdiscd.log";
        ::unlink(commandFile.c_str());
        ::unlink(resultFile.c_str());
        const std::vector<std::string> argv = {program, "-l", log, "-f", commandFile};
        WriteDiscLog("Command line: \"" + program + "\" -l \"" + log + "\" -f \"" + commandFile + "\"");
        // Detached: no terminal, and the caller's descriptors stay the
        // caller's (the service's lines go to its own log only).
        Core::Platform::StartOptions options;
        options.workingFolder = Core::GetAppPath();
        options.newSession = true;
        options.outputFile = "/dev/null";
        auto child = std::make_unique<Core::Platform::ChildProcess>(Core::Platform::ChildProcess::Start(argv, options));
        if (!child->Started()) Core::RaiseWithSystemText(kCdActionCode, "Unable to start " + program, child->StartError());
        state.service = std::move(child);
        state.serviceState = 1;
        DiscClock::Sleep(1000);
    }
    state.serviceState = 2;
}

std::string RealCdAction(const std::string& action, const std::string& params, const std::string& folder, long timeout) {
    ClientState& state = State();
    const std::lock_guard guard(state.lock);
    const std::string commandFile = folder + "/action.in";
    const std::string resultFile = folder + "/action.out";

    ::unlink(commandFile.c_str());
    ::unlink(resultFile.c_str());
    // Without a service there is nothing to shut down: nothing is written
    // and none is started.
    if (action == "shutdown" && !ServiceRunning(folder)) return {};
    if (!MakeFolders(folder, 0700)) Core::RaiseWithSystemText(kCdActionCode, "Unable to create " + folder, errno);
    ::chmod(folder.c_str(), 0700);

    EnsureServiceRunning(folder, commandFile, resultFile);
    if (action != "shutdown") state.used = true;
    state.folder = folder;
    state.timeoutSeconds = timeout;
    if (action == "open") Shared().pendingReopenDrive.Set({});
    if (action == "erase" || action == "ejectmedia" || action == "loadmedia") Shared().deferredErase = false;
    const std::string reopen = Shared().pendingReopenDrive.Get();
    if (!reopen.empty() && action != "open" && action != "loadmedia" && action != "ejectmedia" && action != "shutdown") {
        CdAction("open", "drive=" + reopen);
        Shared().pendingReopenDrive.Set({});
    }

    std::vector<std::string> lines = Lines(params);
    bool hasAction = false;
    for (std::string& line : lines) {
        const size_t equals = line.find('=');
        if (!hasAction && equals != std::string::npos && Lower(line.substr(0, equals)) == "action") {
            line = line.substr(0, equals) + "=" + action;
            hasAction = true;
        }
    }
    if (!hasAction) lines.push_back("action=" + action);
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    WriteCommandFile(commandFile, text);

    DiscClock::Sleep(200);
    if (action == "erase" || action == "endsession") {
        DiscClock::Sleep(1000);
        return "0";
    }
    if (action == "progress") {
        DiscClock::Sleep(500);
        CheckServiceAlive(action, resultFile);
        if (!FileExists(resultFile)) return "1";
    }

    bool answered = FileExists(resultFile);
    if (action == "shutdown") timeout = std::min(timeout, kShutdownAnswerSeconds);
    for (long check = 0; !answered && check < timeout * 10; ++check) {
        CheckServiceAlive(action, resultFile);
        DiscClock::Sleep(100);
        answered = FileExists(resultFile);
    }
    if (!answered) {
        Core::LogError(kTimedOutCode, "cd action timed out: " + action, ETIMEDOUT);
        Core::LogError(kRequestTimeoutCode, "CD/DVD request timeout", ETIMEDOUT);
        if (action == "progress") return "1";
        if (action == "shutdown") return {};
        Core::Raise(kCdActionCode, "cd action timed out: " + action);
    }

    std::vector<std::string> answer;
    bool read = false;
    for (int attempt = 0; attempt < kReadAttempts && !read; ++attempt) {
        DiscClock::Sleep(1000);
        std::ifstream in(resultFile, std::ios::binary);
        if (!in) continue;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        answer = Lines(bytes.str());
        read = true;
    }
    if (!read) Core::Raise(kCdActionCode, "Unable to read " + resultFile);

    const std::string codeText = ValueOf(answer, "error_code");
    const long code = std::strtol(codeText.c_str(), nullptr, 10);
    if (code != 0) {
        if (action == "open" && !IsUserAdmin(ValueOf(lines, "drive")))
            Core::RaiseWithSystemText(kAdminCode, "Administrator privileges needed to backup to CD/DVD", EACCES);
        Core::Raise(kMediaErrorCode,
                    "There was a problem with the optical drive or media(" + codeText + "): " + ValueOf(answer, "error_msg"));
    }
    const std::string result = ValueOf(answer, "result");
    WriteDiscLog("\t->\t" + result);
    return result;
}

// Ends the service this library started, if it still runs: after its
// "shutdown" it is given a moment to end by itself, then SIGTERM, then
// SIGKILL. A service that stopped answering would otherwise stay for good.
void EndStartedService() {
    ClientState& state = State();
    if (state.service == nullptr || state.service->WaitFor(kServiceEndMs)) return;
    const pid_t pid = state.service->Pid();
    WriteDiscLog("The disc-writing service " + std::to_string(pid) + " did not end after shutdown: ending it");
    Core::LogError(kCdActionCode, "The disc-writing service did not end after shutdown and was ended", ETIMEDOUT);
    ::kill(pid, SIGTERM);
    if (state.service->WaitFor(kServiceEndMs)) return;
    ::kill(pid, SIGKILL);
    state.service->WaitFor(kServiceEndMs);
}

// Sends "shutdown" when the library unloads, to a service this library used.
struct ShutdownGuard {
    ~ShutdownGuard() {
        Core::GuardedNoThrow(kCdActionCode, [] {
            ClientState& state = State();
            if (state.used && !state.replacement) {
                RealCdAction("shutdown", "", state.folder, state.timeoutSeconds);
                EndStartedService();
            }
        });
    }
} shutdownGuard;

}  // namespace

std::string CdAction(const std::string& action, const std::string& params) {
    return Core::Guarded(kCdActionCode, [&] {
        WriteDiscLog("cd_action:\t" + action + "\tparams:\t" + params);
        Action replacement;
        {
            const std::lock_guard guard(State().replaceLock);
            replacement = State().replacement;
        }
        return replacement ? replacement(action, params) : RealCdAction(action, params, TempFolder(), TimeoutSetting());
    });
}

void RestartService() {
    try {
        CdAction("shutdown", "");
    } catch (...) {
        const std::lock_guard guard(State().lock);
        EndStartedService();
        throw;
    }
    const std::lock_guard guard(State().lock);
    EndStartedService();
    State().serviceState = 0;
    State().service.reset();
}

void EndService() {
    {
        const std::lock_guard guard(State().replaceLock);
        if (State().replacement) return;
    }
    {
        // A file system that sent nothing leaves alone the service another
        // program of the user may be using.
        const std::lock_guard guard(State().lock);
        if (!State().used) return;
        State().used = false;
    }
    RestartService();
}

bool IsUserAdmin(const std::string& drive) {
    if (::geteuid() == 0) return true;
    const auto images = DiscMedia::ParseImageDrives(Setting(DiscMedia::kImageDrivesSetting));
    if (DiscMedia::FindImageDrive(drive, images) != nullptr) return true;
    const std::string device = DiscMedia::DrivePath(drive, images);
    return !device.empty() && ::access(device.c_str(), R_OK | W_OK) == 0;
}

void ReplaceAction(Action action) {
    const std::lock_guard guard(State().replaceLock);
    State().replacement = std::move(action);
}

}  // namespace DiscService
