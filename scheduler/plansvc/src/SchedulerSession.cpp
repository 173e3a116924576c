#include "SchedulerSession.h"

#include "Platform/System.h"
#include "RunningService.h"
#include "SchedulerSettings.h"
#include "ServedJobFolders.h"
#include "ScheduleOutput.h"
#include "ServiceIdentity.h"
#include "Schedule_Manager.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

using ScheduleOutput::WriteLine;

namespace {

constexpr long kPollNanoseconds = 512L * 1000 * 1000;

sigset_t StopSignals() {
    sigset_t signals;
    ::sigemptyset(&signals);
    ::sigaddset(&signals, SIGTERM);
    ::sigaddset(&signals, SIGINT);
    ::sigaddset(&signals, SIGHUP);
    return signals;
}

// Hands the settings to the manager: 0, or -1 when the program folder is unknown.
int ConfigureScheduler() {
    const std::string programFolder = Core::Platform::ExecutableFolder();
    if (programFolder.empty()) return -1;
    WriteLine("Cairnstow Path : %s\n", programFolder.c_str());
    SchedulerSettings settings;
    if (!ReadSchedulerSettings(settings)) settings.defaultProcess = programFolder + "cwjob";
    WriteLine("<>----------<> SESSION START <>----------<>\n");
    Schedule_Manager* manager = Schedule_Manager::instance();
    manager->default_executable(settings.defaultProcess.c_str());
    manager->status_file(settings.statusFile.c_str());
    manager->monitor_path(settings.jobDir.c_str());
    // Every user's own job folder, as his programs find it, asked anew at
    // each rescan of the watcher: a user's settings and folders change.
    manager->folder_source([settings] { return ServedJobFolders(settings, settings.cairnstowFolder); });
    return 0;
}

// Waits until a signal that ends this kind of session arrives, looking every 512 ms.
void WaitForStop(SessionKind kind) {
    const sigset_t signals = StopSignals();
    const timespec step{0, kPollNanoseconds};
    for (;;) {
        const int got = ::sigtimedwait(&signals, nullptr, &step);
        if (got == SIGTERM || got == SIGHUP || (got == SIGINT && kind == SessionKind::Console)) return;
    }
}

}  // namespace

void BlockStopSignals() {
    const sigset_t signals = StopSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

int RunSchedulerSession(SessionKind kind) {
    RunningService service;
    if (kind == SessionKind::Service) {
        std::string why;
        const char* marker = std::getenv(ServiceIdentity::kServiceMarker);
        if (!service.Begin(marker != nullptr && *marker != '\0', why)) {
            WriteLine("Error: Unable to run the service: %s!\n", why.c_str());
            return 1;
        }
    }
    const int configured = ConfigureScheduler();
    if (configured != 0 && kind == SessionKind::Service) return 1;
    Schedule_Manager* manager = Schedule_Manager::instance();
    manager->activate();
    WaitForStop(kind);
    manager->shutdown();
    WriteLine("<>----------<> SESSION END   <>----------<>\n");
    return 0;
}
