// The editor's processor time over 60 s of idling with the files, save-to
// and restore-from pages docked (the real plug-ins of the program folder,
// loaded as the frame loads them) against the editor without them: a window
// and the 100 ms timer of the engine's form, which keeps the registry's
// notices flowing in the editor (the form itself runs a job when it is made
// outside the editor). The event loop runs as the editor's does. The counter
// "ratio" is the time with the pages over the time without.
#include "IsolatedRegistry.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "Plugin/IPluginHandler.h"
#include "Thread/MCriticalSection.h"

#include <QApplication>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void RunEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

QWidget* Made(const char* name) {
    Core::MReference<Core::IPlugin> plugin = Core::GetPluginHandler()->GetPlugins()->Get(Core::MString(name));
    return static_cast<QWidget*>(plugin->Create());
}

// Processor seconds the event loop takes over 60 s, with the pages or without.
double IdleSeconds(bool withPages) {
    QTabWidget tabs;
    tabs.resize(900, 600);
    QTimer flush;
    flush.setInterval(100);
    QObject::connect(&flush, &QTimer::timeout,
                     [] { Core::IObjectRegistry::GetInstance()->SetString("flush_updates", ""); });
    flush.start();
    if (withPages) {
        // The files page is docked twice, as the backup and the restore page.
        for (const char* name : {"Files", "Files", "SaveTo", "RestoreFrom"}) {
            tabs.addTab(Made(name), name);
            RunEventLoop(200);  // each page files itself before the next is made
        }
    }
    tabs.show();
    RunEventLoop(2000);  // the first ticks build the pages
    const double before = CpuSeconds();
    RunEventLoop(60000);
    return CpuSeconds() - before;
}

void IdleCpu(benchmark::State& state) {
    for (auto _ : state) {
        const double without = IdleSeconds(false);
        const double with = IdleSeconds(true);
        state.counters["cpu_s_without"] = without;
        state.counters["cpu_s_with"] = with;
        state.counters["ratio"] = without > 0 ? with / without : 0;
    }
}
BENCHMARK(IdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    Core::SetMainThread(Core::Platform::CurrentThreadId());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    CoreTest::IsolateProcessRegistryInTemp();
    Core::IObjectRegistry::GetInstance()->SetString("closing", "1");
    QApplication application(argc, argv);
    for (const char* file : {"UI/PSourcePicker.so", "UI/PTargetPicker.so", "UI/PRestoreSource.so"})
        Core::GetPluginHandler()->Load(file);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
