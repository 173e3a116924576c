// The editor's processor time while it idles, with page plug-ins docked or
// without them: the pages made through their plug-ins (loaded by the caller
// as the frame loads them) in tabs of a shown window, beside the 100 ms timer
// of the engine's form, which keeps the registry's notices flowing in the
// editor. The event loop runs as the editor's does. Shared by the pages'
// idle benchmarks; call on the main thread of a QApplication.
#pragma once

#include "ObjectRegistry/IObjectRegistry.h"
#include "Plugin/IPluginHandler.h"

#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>

#include <ctime>
#include <vector>

namespace IdleCpu {

inline double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline void RunEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Processor seconds the event loop takes over idleMs with the pages docked
// (plug-in names, "Files"; a name twice docks the page twice), after 2 s in
// which their first ticks build them.
inline double IdleSeconds(const std::vector<const char*>& pages, int idleMs = 60000) {
    QTabWidget tabs;
    tabs.resize(900, 600);
    QTimer flush;
    flush.setInterval(100);
    QObject::connect(&flush, &QTimer::timeout,
                     [] { Core::IObjectRegistry::GetInstance()->SetString("flush_updates", ""); });
    flush.start();
    for (const char* name : pages) {
        Core::MReference<Core::IPlugin> plugin = Core::GetPluginHandler()->GetPlugins()->Get(Core::MString(name));
        tabs.addTab(static_cast<QWidget*>(plugin->Create()), name);
        RunEventLoop(200);  // each page files itself before the next is made
    }
    tabs.show();
    RunEventLoop(2000);
    const double before = CpuSeconds();
    RunEventLoop(idleMs);
    return CpuSeconds() - before;
}

}  // namespace IdleCpu
