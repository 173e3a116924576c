// The plain back end. Install writes the service record into the machine
// registry; start runs the program detached, in a session of its own, with
// the service marker and its output in the service folder; the running
// service holds the service lock (that is the running state) and writes its
// pid file there; stop sends SIGTERM to the pid of that file.
#include "ServiceBackend.h"

#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "Platform/LogAppend.h"
#include "Platform/NamedLock.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/RegistryStore.h"
#include "Platform/System.h"
#include "ProcessList.h"
#include "ServiceIdentity.h"
#include "UserLaunch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace {

using Core::Platform::RegistryHive;
using Core::Platform::RegistryStore;
using Core::Platform::RegistryValue;

constexpr char kRecordKey[] = "SYSTEM\\CurrentControlSet\\Services\\CairnstowScheduler";
// The service's output keeps as many lines as the logs of the main program do.
constexpr size_t kKeptOutputLines = 5000;

// The last kKeptOutputLines lines of text (line ends kept as they are).
std::string LastLines(const std::string& text) {
    size_t lines = 0;
    for (size_t at = text.size(); at > 0; --at) {
        if (text[at - 1] != '\n' || at == text.size()) continue;
        if (++lines == kKeptOutputLines) return text.substr(at);
    }
    return text;
}

// The errno behind a registry failure: the store raises with the system's text.
int RegistryError(const Core::Exception& failure) {
    return failure.Message().find(Core::Platform::SystemErrorText(EACCES)) != std::string::npos ? EACCES : EIO;
}

class PlainServiceBackend : public ServiceBackend {
public:
    bool Installed() override {
        try {
            return RegistryStore(RegistryHive::LocalMachine).KeyExists(kRecordKey);
        } catch (const Core::Exception&) {
            return false;
        }
    }

    int Install(const std::string& program) override {
        try {
            RegistryStore store(RegistryHive::LocalMachine);
            store.SetValue(kRecordKey, "Name", RegistryValue::FromString(ServiceIdentity::kServiceName));
            store.SetValue(kRecordKey, "DisplayName", RegistryValue::FromString(ServiceIdentity::kDisplayName));
            store.SetValue(kRecordKey, "Description", RegistryValue::FromString(ServiceIdentity::kDescription));
            store.SetValue(kRecordKey, "Program", RegistryValue::FromString(program));
            return 0;
        } catch (const Core::Exception& failure) {
            return RegistryError(failure);
        }
    }

    int Uninstall() override {
        try {
            RegistryStore(RegistryHive::LocalMachine).DeleteKey(kRecordKey);
            return 0;
        } catch (const Core::Exception& failure) {
            return RegistryError(failure);
        }
    }

    int Launch(const std::string& defaultProgram) override {
        std::string program = defaultProgram;
        try {
            const auto recorded = RegistryStore(RegistryHive::LocalMachine).GetValue(kRecordKey, "Program");
            if (recorded && recorded->type == Core::Platform::RegistryType::String) program = recorded->AsString();
        } catch (const Core::Exception& failure) {
            return RegistryError(failure);
        }
        const std::string folder = ServiceIdentity::ServiceFolder();
        if (const int error = ServiceIdentity::PrepareServiceFolder(folder); error != 0) return error;
        UserLaunch::Account self;
        if (const int error = UserLaunch::LookUpAccount(::geteuid(), self); error != 0) return error;

        Core::Platform::StartOptions options;
        options.workingFolder = "/";
        options.newSession = true;
        options.outputFile = ServiceIdentity::OutputFile(folder);
        // Appended to at every start and for the whole life of the service:
        // the lines of earlier starts go, but for the last ones.
        Core::Platform::RewriteLog(options.outputFile, LastLines);
        options.environment = UserLaunch::LaunchEnvironment(self, {}, environ);
        options.environment->push_back(std::string(ServiceIdentity::kServiceMarker) + "=1");
        started_ = Core::Platform::ChildProcess::Start({program}, options);
        return started_.Started() ? 0 : started_.StartError();
    }

    int RequestStop() override {
        pid_t pid = 0;
        if (!PidOfRunningService(pid)) {
            // A service started here that never came up has written no pid file.
            if (!started_.Started() || started_.IsFinished()) return ESRCH;
            pid = started_.Pid();
        }
        return ::kill(pid, SIGTERM) == 0 ? 0 : errno;
    }

    int State() override {
        if (!Installed()) return ServiceIdentity::Status::kNotInstalled;
        try {
            return Core::Platform::NamedLock::IsHeld(ServiceIdentity::kLockName) ? ServiceIdentity::Status::kRunning
                                                                                 : ServiceIdentity::Status::kStopped;
        } catch (const Core::Exception&) {
            return ServiceIdentity::Status::kOther;
        }
    }

private:
    // The pid of the pid file, when it names a running service program of
    // this user (never a process that took over a stale id).
    static bool PidOfRunningService(pid_t& pid) {
        const std::string path = ServiceIdentity::PidFile(ServiceIdentity::ServiceFolder());
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0) return false;
        Core::Platform::FileDescriptor file(descriptor);
        std::string text;
        if (Core::Platform::ReadAll(descriptor, text) != 0) return false;
        pid = static_cast<pid_t>(std::atol(text.c_str()));
        if (pid <= 0) return false;
        for (const Process::Entry& entry : Process::List())
            if (entry.pid == pid) return entry.name == ServiceIdentity::kProgramName && entry.uid == ::geteuid();
        return false;
    }

    Core::Platform::ChildProcess started_;
};

}  // namespace

std::unique_ptr<ServiceBackend> MakePlainBackend() { return std::make_unique<PlainServiceBackend>(); }

bool SystemdServesThisMachine() {
    if (const char* chosen = std::getenv(ServiceIdentity::kBackendVariable); chosen != nullptr && *chosen != '\0')
        return std::string(chosen) == "systemd";
    return ::access("/run/systemd/system", F_OK) == 0;
}
