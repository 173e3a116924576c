// The exports: each runs the library's one-time check of the service program
// first, then its steps on the chosen back end, with the waits for a state.
#include "ServiceControl.h"

#include "Platform/System.h"
#include "ServiceBackend.h"
#include "ServiceIdentity.h"
#include "UserLaunch.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace ServiceIdentity;

constexpr int kWaitSeconds = 10;
constexpr auto kPollStep = std::chrono::milliseconds(500);

// What every export needs once per process: the back end and the checked
// service program.
struct ServiceLayer {
    std::unique_ptr<ServiceBackend> backend;
    std::string program;
    // 0 when the check passed, else the Result code that install, uninstall, start and stop hand
    // back before they touch the back end.
    int initResult = 0;

    ServiceLayer() {
        backend = SystemdServesThisMachine() ? MakeSystemdBackend() : MakePlainBackend();
        program = Core::Platform::ExecutableFolder() + kProgramName;
        struct stat info {};
        if (::stat(program.c_str(), &info) != 0) initResult = Result::kProgramMissing;
        else if (program.front() != '/') initResult = Result::kProgramNotAbsolute;
    }
};

ServiceLayer& Layer() {
    // Built by the first export that needs it and kept for the life of the process, so a failed
    // check stays failed even if the program file appears later. Concurrent first calls wait for
    // the one construction.
    static ServiceLayer layer;
    return layer;
}

// Polls the state every 500 ms, 2 x seconds times at most; true when it
// reached wanted.
bool WaitForState(ServiceBackend& backend, int wanted, int seconds) {
    // The state is asked before the first pause and again after the last: seconds = 10 gives up to
    // 21 queries and 20 pauses, about 10 s plus the time the queries take.
    for (int query = 0;; ++query) {
        if (backend.State() == wanted) return true;
        if (query >= 2 * seconds) return false;
        std::this_thread::sleep_for(kPollStep);
    }
}

}  // namespace

extern "C" int install() {
    ServiceLayer& layer = Layer();
    if (layer.initResult != 0) return layer.initResult;
    if (layer.backend->Installed()) return 0;
    if (const int error = layer.backend->Install(layer.program); error != 0) return error;
    return layer.backend->Installed() ? 0 : Result::kNotFoundAfterwards;
}

extern "C" int uninstall() {
    ServiceLayer& layer = Layer();
    if (layer.initResult != 0) return layer.initResult;
    if (!layer.backend->Installed()) return 0;
    if (const int error = layer.backend->Uninstall(); error != 0) return error;
    return layer.backend->Installed() ? Result::kNotFoundAfterwards : 0;
}

extern "C" int start() {
    ServiceLayer& layer = Layer();
    if (layer.initResult != 0) return layer.initResult;
    ServiceBackend& backend = *layer.backend;
    if (!backend.Installed()) return Result::kNotInstalled;
    const int state = backend.State();
    if (state == Status::kRunning) return 0;
    // Only a stopped service is launched. In another state, such as start pending, no second
    // launch is asked for and the wait below decides.
    if (state == Status::kStopped)
        if (const int error = backend.Launch(layer.program); error != 0) return error;
    if (WaitForState(backend, Status::kRunning, kWaitSeconds)) return 0;
    // The result of this request is dropped: the caller learns of the timeout, not of a failed
    // stop.
    backend.RequestStop();
    return Result::kTimedOut;
}

extern "C" int stop() {
    ServiceLayer& layer = Layer();
    if (layer.initResult != 0) return layer.initResult;
    ServiceBackend& backend = *layer.backend;
    if (!backend.Installed() || backend.State() != Status::kRunning) return 0;
    if (const int error = backend.RequestStop(); error != 0) return error;
    return WaitForState(backend, Status::kStopped, kWaitSeconds) ? 0 : Result::kTimedOut;
}

extern "C" int status() {
    ServiceLayer& layer = Layer();
    // This export answers with Status codes, so a failed check must not pass its Result code on.
    if (layer.initResult != 0) return Status::kNotInstalled;
    return layer.backend->State();
}

extern "C" int launch_schedule(char* commandLine, const char* account) {
    // A null command line becomes an empty one, and a null account an empty name, which
    // LaunchAsUser takes as the service's own user.
    return UserLaunch::LaunchAsUser(commandLine ? commandLine : "", account ? account : "");
}

extern "C" int launch_schedule_watched(char* commandLine, const char* account, JobEndedFunc ended, void* context) {
    UserLaunch::EndedCallback callback;
    // With a null ended the callback stays empty and no thread waits for the job. Otherwise it
    // runs on the waiting thread, possibly long after this export returned, so context must stay
    // valid until then.
    if (ended != nullptr) callback = [ended, context](int exitStatus) { ended(exitStatus, context); };
    return UserLaunch::LaunchAsUser(commandLine ? commandLine : "", account ? account : "", callback);
}
