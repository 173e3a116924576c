// The editor's processor time while it idles, with page plug-ins docked or
// without them: the real main window made through "Tabs" as the editor makes
// it, with the given plug-ins of the program folder loaded beside the frame,
// or with none. Each measurement runs in a process of its own (the benchmark
// program again, with "--idle-child"), since pages file themselves in the
// registry once per process; the child counts its processor time from the
// moment every page has built its views. The benchmark's counter "ratio" is
// the time with the pages over the time without.
// "--idle-seconds=N" shortens the idle time while a cause is looked for.
//
//     int main(int argc, char** argv) {
//         return IdleCpu::Main(argc, argv, {"UI/PJobList.so"}, [] { /* settings */ });
//     }
#pragma once

#include "IsolatedRegistry.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "Plugin/IPluginHandler.h"
#include "TempFolder.h"
#include "Thread/MCriticalSection.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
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

// The child: the main window with the plug-ins or without, idle for seconds;
// writes its processor seconds over the idle time to the file result. setup
// runs in the isolated registry before the window is made.
inline int Child(bool withPages, const std::vector<std::string>& plugins, const std::function<void()>& setup,
                 int seconds, const std::string& result, char* program) {
    CoreTest::IsolateProcessRegistryInTemp();
    auto registry = Core::IObjectRegistry::GetInstance();
    registry->SetString(Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::MString(Core::ConfigKeys::kGuiShowWelcome),
                        Core::MString(Core::RegistryNames::kOff));
    if (setup) setup();
    int argc = 1;
    QApplication application(argc, &program);
    auto handler = Core::GetPluginHandler();
    handler->Load(Core::MString("UI/PShellFrame.so"));
    if (withPages)
        for (const std::string& file : plugins) handler->Load(Core::MString(file.c_str()));
    auto* window = static_cast<QWidget*>(handler->GetPlugins()->Get(Core::MString("Tabs"))->Create());
    RunEventLoop(3000);  // the start-up step and the pages' first ticks
    if (!window->isVisible()) return 1;
    const double before = CpuSeconds();
    RunEventLoop(seconds * 1000);
    std::ofstream(result) << CpuSeconds() - before;
    delete window;
    return 0;
}

// The processor seconds a child of program idled with, or -1 when it failed.
inline double IdleSeconds(const std::string& program, bool withPages, int seconds) {
    CoreTest::TempFolder folder;
    const std::string result = folder.Path() + "/seconds";
    const int status = Core::Platform::RunAndWait(
        {program, std::string("--idle-child=") + (withPages ? "with" : "without"), "--idle-result=" + result,
         "--idle-seconds=" + std::to_string(seconds)});
    double measured = -1;
    if (status == 0) std::ifstream(result) >> measured;
    return measured;
}

inline std::string ValueOf(std::string_view argument, std::string_view option) {
    return argument.starts_with(option) ? std::string(argument.substr(option.size())) : std::string();
}

// The whole benchmark program: a child measures; otherwise the benchmark
// "IdleCpu" runs one child without the plug-ins and one with them.
inline int Main(int argc, char** argv, std::vector<std::string> plugins, std::function<void()> setup = {}) {
    Core::SetMainThread(Core::Platform::CurrentThreadId());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int seconds = 60;
    std::string child;
    std::string result;
    for (int i = 1; i < argc; ++i) {
        if (const std::string value = ValueOf(argv[i], "--idle-seconds="); !value.empty()) seconds = std::stoi(value);
        if (const std::string value = ValueOf(argv[i], "--idle-child="); !value.empty()) child = value;
        if (const std::string value = ValueOf(argv[i], "--idle-result="); !value.empty()) result = value;
    }
    if (!child.empty()) return Child(child == "with", plugins, setup, seconds, result, argv[0]);
    const std::string program = Core::Platform::ExecutableFolder() + std::string(std::string_view(argv[0]).substr(
                                                                         std::string_view(argv[0]).rfind('/') + 1));
    benchmark::RegisterBenchmark("IdleCpu", [program, seconds](benchmark::State& state) {
        for (auto _ : state) {
            const double without = IdleSeconds(program, false, seconds);
            const double with = IdleSeconds(program, true, seconds);
            if (without < 0 || with < 0) state.SkipWithError("an idle child failed");
            state.counters["cpu_s_without"] = without;
            state.counters["cpu_s_with"] = with;
            state.counters["ratio"] = without > 0 ? with / without : 0;
        }
    })->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace IdleCpu
