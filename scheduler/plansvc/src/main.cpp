// cwplansvc, the scheduler service program. Without a switch it runs as the
// service, but only when a back end started it (the service marker, or
// systemd's invocation id); otherwise it ends at once without a word.
#include "SchedulerSession.h"
#include "ServiceIdentity.h"
#include "ServiceSwitches.h"

#include "Program/StandardSwitches.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr char kUsage[] =
    "Usage: cwplansvc [--install | --uninstall | --start | --stop | --status | --debug]\n"
    "The scheduler service: it watches the job folder and starts each job at the\n"
    "times its schedules name. Started without a switch by its service back end\n"
    "(systemd, or the plain one) it runs as the service; otherwise it ends at once.\n"
    "\n"
    "  --install     registers the service\n"
    "  --uninstall   removes the service\n"
    "  --start       starts the service\n"
    "  --stop        stops the service\n"
    "  --status      prints the service's state\n"
    "  --debug       runs the scheduler in this terminal until Ctrl-C\n"
    "  -h, --help    prints this text\n"
    "  --version     prints the version\n"
    "\n"
    "A switch is compared ignoring case; only the first argument counts.\n";

// Either variable is enough, and one set to an empty text counts as unset. RunSchedulerSession
// looks at the service marker again by itself and passes the outcome to RunningService::Begin.
bool StartedAsService() {
    for (const char* name : {ServiceIdentity::kServiceMarker, ServiceIdentity::kSystemdInvocation}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = Core::Program::AnswerStandardSwitch(argc, argv, kUsage)) return *status;
    // This has to precede RunSchedulerSession, which starts the manager: new threads inherit the
    // mask, and WaitForStop can reliably collect these signals only while they are blocked.
    BlockStopSignals();
    const SwitchKind kind = argc > 1 ? KindOfSwitch(argv[1]) : SwitchKind::Service;
    switch (kind) {
        case SwitchKind::Debug:
            return RunSchedulerSession(SessionKind::Console);
        case SwitchKind::Service:
            // "--attached" and "--detached" arrive here too, so neither starts the scheduler from
            // a plain shell: without a marker the exit code is 0 and nothing is printed.
            return StartedAsService() ? RunSchedulerSession(SessionKind::Service) : 0;
        case SwitchKind::Other:
            return 0;
        default:
            // What remains is Install, Uninstall, Start, Stop and Status. A kind added to the enum
            // without a case of its own would also land here, and would return 0 if kActions had
            // no row for it.
            return RunManagementSwitch(kind);
    }
}
