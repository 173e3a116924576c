// The editor's processor time over 60 s of idling with the files, save-to
// and restore-from pages docked against the editor without them: the real
// main window made through "Tabs" as the editor makes it, with the real page
// plug-ins of the program folder, or with none. Each measurement runs in a
// process of its own (this program again, with "--idle-child"), since the
// pages file themselves in the registry once per process; the child counts
// its own processor time from the moment every page has built its views.
// The counter "ratio" is the time with the pages over the time without.
// "--idle-seconds=N" shortens the idle time while a cause is looked for.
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

#include <ctime>
#include <fstream>
#include <string>
#include <string_view>

namespace {

int idleSeconds = 60;
std::string program;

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

// The child: the main window with the pages or without, idle; writes its
// processor seconds over the idle time to the file result.
int IdleChild(bool withPages, const std::string& result, int argc, char** argv) {
    CoreTest::IsolateProcessRegistryInTemp();
    auto registry = Core::IObjectRegistry::GetInstance();
    registry->SetString(Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::MString(Core::ConfigKeys::kGuiShowWelcome),
                        Core::MString(Core::RegistryNames::kOff));
    QApplication application(argc, argv);
    auto handler = Core::GetPluginHandler();
    handler->Load(Core::MString("UI/PShellFrame.so"));
    if (withPages)
        for (const char* file : {"UI/PSourcePicker.so", "UI/PTargetPicker.so", "UI/PRestoreSource.so"})
            handler->Load(Core::MString(file));
    auto* window = static_cast<QWidget*>(handler->GetPlugins()->Get(Core::MString("Tabs"))->Create());
    RunEventLoop(3000);  // the start-up step and the pages' first ticks
    if (!window->isVisible()) return 1;
    const double before = CpuSeconds();
    RunEventLoop(idleSeconds * 1000);
    std::ofstream(result) << CpuSeconds() - before;
    delete window;
    return 0;
}

// The processor seconds a child idled with, or -1 when it failed.
double IdleSeconds(bool withPages) {
    CoreTest::TempFolder folder;
    const std::string result = folder.Path() + "/seconds";
    const int status = Core::Platform::RunAndWait(
        {program, std::string("--idle-child=") + (withPages ? "with" : "without"), "--idle-result=" + result,
         "--idle-seconds=" + std::to_string(idleSeconds)});
    double seconds = -1;
    if (status == 0) std::ifstream(result) >> seconds;
    return seconds;
}

void IdleCpu(benchmark::State& state) {
    for (auto _ : state) {
        const double without = IdleSeconds(false);
        const double with = IdleSeconds(true);
        if (without < 0 || with < 0) state.SkipWithError("an idle child failed");
        state.counters["cpu_s_without"] = without;
        state.counters["cpu_s_with"] = with;
        state.counters["ratio"] = without > 0 ? with / without : 0;
    }
}
BENCHMARK(IdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

std::string ValueOf(std::string_view argument, std::string_view option) {
    return argument.starts_with(option) ? std::string(argument.substr(option.size())) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    Core::SetMainThread(Core::Platform::CurrentThreadId());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    program = Core::Platform::ExecutableFolder() + "pages_idle_benchmark";
    std::string child;
    std::string result;
    for (int i = 1; i < argc; ++i) {
        if (const std::string value = ValueOf(argv[i], "--idle-seconds="); !value.empty()) idleSeconds = std::stoi(value);
        if (const std::string value = ValueOf(argv[i], "--idle-child="); !value.empty()) child = value;
        if (const std::string value = ValueOf(argv[i], "--idle-result="); !value.empty()) result = value;
    }
    if (!child.empty()) {
        int childArgc = 1;
        return IdleChild(child == "with", result, childArgc, argv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
