// The editor pages' costs as a person meets them, each beside its yardstick:
// - FolderOf10000FilesListed: the time from Enter in the files page's
//   address bar to the last of a folder's 10,000 rows, against the pacing
//   bound of the view handler (100 rows per 20 ms tick: 2000 ms);
// - IdleCpu: the editor's processor time over 60 s with the files, save-to
//   and restore-from pages docked (the real plug-ins of the program folder)
//   against an empty window.
// The counter "ratio" is the measured value over its yardstick.
#include "FilesForm.h"
#include "IsolatedRegistry.h"
#include "MFilesPage.h"
#include "MViewHandlerImpl.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "Plugin/IPluginHandler.h"
#include "TempFolder.h"
#include "Thread/MCriticalSection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

constexpr int kFiles = 10000;
constexpr double kPacingBoundMs = kFiles / MViewHandlerImpl::kBatchLimit * 20.0;

// Beside the program: the address search lists every folder on the way.
CoreTest::TempFolder& Workspace() {
    static CoreTest::TempFolder folder(std::filesystem::path(Core::GetAppPath()).parent_path().string());
    return folder;
}

std::string BigFolder(int number) { return Workspace() / ("big-" + std::to_string(number)); }

void MakeBigFolder(int number) {
    std::filesystem::create_directories(BigFolder(number));
    for (int i = 0; i < kFiles; ++i) std::ofstream(BigFolder(number) + "/file-" + std::to_string(i) + ".txt") << i;
}

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void FolderOf10000FilesListed(benchmark::State& state) {
    QTabWidget tabs;
    tabs.resize(900, 600);
    auto* form = new SourcePicker::TFiles;
    tabs.addTab(form, "Select Files");
    tabs.show();
    QTest::qWaitFor([&] { return !form->Page()->setupPending; }, 5000);
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MakeBigFolder(iteration);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        form->aview->lineEdit()->setText(QString::fromStdString(BigFolder(iteration)));
        QTest::keyClick(form->aview->lineEdit(), Qt::Key_Return);
        QTest::qWaitFor([&] { return form->lview->topLevelItemCount() >= kFiles; }, 60000);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        state.counters["rows"] = form->lview->topLevelItemCount();
        state.counters["ratio"] = static_cast<double>(clock.elapsed()) / kPacingBoundMs;
        ++iteration;
    }
    state.counters["bound_ms"] = kPacingBoundMs;
}
BENCHMARK(FolderOf10000FilesListed)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Processor seconds the event loop takes over 60 s, with the pages or without.
double IdleSeconds(bool withPages) {
    QTabWidget tabs;
    tabs.resize(900, 600);
    if (withPages) {
        for (const char* file : {"UI/PSourcePicker.so", "UI/PTargetPicker.so", "UI/PRestoreSource.so"})
            Core::GetPluginHandler()->Load(file);
        for (const char* name : {"Files", "SaveTo", "RestoreFrom"}) {
            Core::MReference<Core::IPlugin> plugin = Core::GetPluginHandler()->GetPlugins()->Get(Core::MString(name));
            tabs.addTab(static_cast<QWidget*>(plugin->Create()), name);
        }
    }
    tabs.show();
    QTest::qWait(2000);  // the first ticks build the pages
    const double before = CpuSeconds();
    QTest::qWait(60000);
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
