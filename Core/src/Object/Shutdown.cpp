/*
 * Closes the core services in a fixed order, and separately keeps a process-wide closing flag with
 * one observer and a hold that delays the closing thread.
 */
#include "Object/Shutdown.h"

#include "IO/IFileSystemHandler.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "Plugin/IPluginHandler.h"
#include "ShutdownSteps.h"
#include "Thread/MThreadHandler.h"

#include <atomic>

namespace Core {

namespace {

constexpr int kStopCoreCode = 61425537;

}  // namespace

void RunShutdownSteps(std::span<const ShutdownStep> steps) {
    Guarded(kStopCoreCode, [&] {
        for (const ShutdownStep step : steps) step();
    });
}

void StopCore() {
    // The plug-in handler goes last: it unloads the libraries whose code the
    // objects of the other services may still run.
    static constexpr ShutdownStep kSteps[] = {
        CloseObjectRegistry,
        CloseThreadHandler,
        CloseFileSystemHandler,
        ClosePluginHandler,
    };
    RunShutdownSteps(kSteps);
}

}  // namespace Core

namespace {

constexpr uint32_t kClosingPauseMs = 1000;
constexpr uint32_t kWaitCloseStepMs = 100;

std::atomic<bool> closing{false};
std::atomic<bool> waitClose{false};
std::atomic<CloseObserver*> closeObserver{nullptr};

}  // namespace

// Blocks for at least a second, then until the hold is clear: one reset 1250 ms into the sleeps
// ends the wait at about 1300 ms. A hold never reset blocks forever.
void SetClosing() {
    // Set before the observer runs, so IsClosing is already true inside OnClosing.
    closing = true;
    if (CloseObserver* observer = closeObserver.load()) observer->OnClosing();
    Core::Platform::SleepMs(kClosingPauseMs);
    while (waitClose) Core::Platform::SleepMs(kWaitCloseStepMs);
}

bool IsClosing() { return closing; }

void SetWaitClose() { waitClose = true; }

void ResetWaitClose() { waitClose = false; }

// Keeps one observer, unowned: a later call replaces it, null removes it.
void HookClosing(CloseObserver* observer) { closeObserver = observer; }
