#include "CloseWatcher.h"

#include "JobFile.h"

#include "Object/Exception.h"
#include "Object/Shutdown.h"
#include "Platform/System.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

namespace Frame {

namespace {

// The closing pause of SetClosing and a little more.
constexpr uint32_t kClosingAllowanceMs = 1500;

std::atomic<bool> enabled{false};
std::atomic<bool> armed{false};

void LogLine(int id, const char* text) {
    const std::string line = std::to_string(id) + "," + text + ", " + Core::getErrorMsg();
    Core::LogException(Core::AddLocInfo(line.c_str()));
}

// Waits until no job save has run for a while: a page that saves its jobs
// one after the other is not stopped between two of them.
void WaitForJobSaves() {
    constexpr uint32_t kQuietMs = 100;
    uint32_t lastSeen = Core::Platform::TickCount() - kQuietMs;
    for (;;) {
        if (JobSaveRunning()) lastSeen = Core::Platform::TickCount();
        if (Core::Platform::TickCount() - lastSeen >= kQuietMs) return;
        Core::Platform::SleepMs(5);
    }
}

void ForceShutdown() {
    Core::Platform::SleepMs(1000);
    WaitForJobSaves();
    // The jobs page has begun the orderly end (SetClosing): its pause for the
    // plug-ins' workers is part of the end, not a hang.
    if (IsClosing()) Core::Platform::SleepMs(kClosingAllowanceMs);
    LogLine(92525059, "Close application timed out, forced shutdown");
    LogLine(81015838, "Terminating event loop");
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
    Core::Platform::SleepMs(300);
    WaitForJobSaves();
    LogLine(68567303, "Terminating main thread");
    std::fflush(nullptr);
    ::_exit(1);
}

}  // namespace

void EnableCloseWatcher() { enabled = true; }

void ArmCloseWatcher() {
    if (!enabled || armed.exchange(true)) return;
    std::thread(ForceShutdown).detach();
}

}  // namespace Frame
