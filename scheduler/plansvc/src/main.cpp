// cwplansvc, the scheduler service program. Without a switch it runs as the
// service, but only when a back end started it (the service marker, or
// systemd's invocation id); otherwise it ends at once without a word.
#include "SchedulerSession.h"
#include "ServiceIdentity.h"
#include "ServiceSwitches.h"

#include <cstdlib>
#include <string>

namespace {

bool StartedAsService() {
    for (const char* name : {ServiceIdentity::kServiceMarker, ServiceIdentity::kSystemdInvocation}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    BlockStopSignals();
    const SwitchKind kind = argc > 1 ? KindOfSwitch(argv[1]) : SwitchKind::Service;
    switch (kind) {
        case SwitchKind::Debug:
            return RunSchedulerSession(SessionKind::Console);
        case SwitchKind::Service:
            return StartedAsService() ? RunSchedulerSession(SessionKind::Service) : 0;
        case SwitchKind::Other:
            return 0;
        default:
            return RunManagementSwitch(kind);
    }
}
