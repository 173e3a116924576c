// The systemd back end: the unit "cairnstow-scheduler.service" in the system
// unit folder, and systemctl, started by its absolute path through the
// process launcher, for everything else. $CAIRNSTOW_SYSTEMD_UNIT_DIR and
// $CAIRNSTOW_SYSTEMCTL move the unit folder and the systemctl program.
#include "ServiceBackend.h"

#include "Platform/FileIO.h"
#include "Platform/ProcessLauncher.h"
#include "ServiceIdentity.h"
#include "SystemdUnit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::string FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Always an absolute path: a bare name would be looked up in PATH.
std::string SystemctlProgram() {
    const char* fallback = ::access("/usr/bin/systemctl", X_OK) == 0 ? "/usr/bin/systemctl" : "/bin/systemctl";
    const std::string chosen = FromEnvironment("CAIRNSTOW_SYSTEMCTL", fallback);
    return chosen.front() == '/' ? chosen : fallback;
}

class SystemdServiceBackend : public ServiceBackend {
public:
    SystemdServiceBackend()
        : unitFile_(FromEnvironment("CAIRNSTOW_SYSTEMD_UNIT_DIR", "/etc/systemd/system") + "/" +
                    ServiceIdentity::kUnitName) {}

    bool Installed() override {
        struct stat info {};
        return ::lstat(unitFile_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    int Install(const std::string& program) override {
        if (const int error = Core::Platform::ReplaceFile(unitFile_, SystemdUnit::UnitText(program), 0644,
                                                          Core::Platform::ModeOnReplace::Given);
            error != 0)
            return error;
        if (const int error = Systemctl({"daemon-reload"}); error != 0) return error;
        return Systemctl({"enable", ServiceIdentity::kUnitName});
    }

    int Uninstall() override {
        if (const int error = Systemctl({"disable", ServiceIdentity::kUnitName}); error != 0) return error;
        // Only the unit file this back end wrote: never one behind a link.
        if (Installed() && ::unlink(unitFile_.c_str()) != 0) return errno;
        return Systemctl({"daemon-reload"});
    }

    int Launch(const std::string&) override { return Systemctl({"start", ServiceIdentity::kUnitName}); }

    int RequestStop() override { return Systemctl({"stop", ServiceIdentity::kUnitName}); }

    int State() override {
        if (!Installed()) return ServiceIdentity::Status::kNotInstalled;
        std::string shown;
        if (Systemctl({"show", "--property=ActiveState", ServiceIdentity::kUnitName}, &shown) != 0)
            return ServiceIdentity::Status::kOther;
        return SystemdUnit::StatusOfShow(shown);
    }

private:
    // Runs systemctl with arguments and waits for it; with shown, its output
    // is read back from a file only this user may read. 0; EPROTO after a
    // line when systemctl failed (EIO would read as the timeout code 5); or
    // the errno of a failed start.
    int Systemctl(const std::vector<std::string>& arguments, std::string* shown = nullptr) {
        std::vector<std::string> argv{SystemctlProgram()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Core::Platform::StartOptions options;
        std::string outputFile;
        if (shown != nullptr) {
            const std::string folder = ServiceIdentity::ServiceFolder();
            if (const int error = ServiceIdentity::PrepareServiceFolder(folder); error != 0) return error;
            outputFile = folder + "/systemctl-XXXXXX";
            const int descriptor = ::mkostemp(outputFile.data(), O_CLOEXEC);
            if (descriptor < 0) return errno;
            ::close(descriptor);
            options.outputFile = outputFile;
        }
        Core::Platform::ChildProcess child = Core::Platform::ChildProcess::Start(argv, options);
        const int status = child.Started() ? child.Wait() : -1;
        const int startError = child.StartError();
        if (shown != nullptr) {
            const int descriptor = ::open(outputFile.c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor >= 0) {
                Core::Platform::FileDescriptor file(descriptor);
                Core::Platform::ReadAll(descriptor, *shown);
            }
            ::unlink(outputFile.c_str());
        }
        if (status < 0) return startError != 0 ? startError : ECHILD;
        if (status != 0) {
            std::printf("[cwsvcctl] systemctl %s failed [%d]\n", arguments.front().c_str(), status);
            std::fflush(stdout);
            return EPROTO;
        }
        return 0;
    }

    std::string unitFile_;
};

}  // namespace

std::unique_ptr<ServiceBackend> MakeSystemdBackend() { return std::make_unique<SystemdServiceBackend>(); }
