// A folder of 10,000 files listed into the files page: the time from Enter
// in its address bar to the folder's last row, against the pacing bound of
// the view handler (100 rows per 20 ms tick: 2000 ms). The counter "ratio"
// is the time over the bound.
#include "FilesForm.h"
#include "IsolatedRegistry.h"
#include "MFilesPage.h"
#include "MViewHandlerImpl.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "TempFolder.h"
#include "Thread/MCriticalSection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <benchmark/benchmark.h>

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

void FolderOf10000FilesListed(benchmark::State& state) {
    QTabWidget tabs;
    tabs.resize(900, 600);
    auto* form = new SourcePicker::TFiles;
    tabs.addTab(form, "Select Files");
    tabs.show();
    if (!QTest::qWaitFor([&] { return !form->Page()->setupPending; }, 5000)) state.SkipWithError("no page");
    // Every folder exists before the first listing of their parent.
    for (int i = 0; i < state.max_iterations; ++i) MakeBigFolder(i);
    int iteration = 0;
    double ratios = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        form->aview->lineEdit()->setText(QString::fromStdString(BigFolder(iteration)));
        QTest::keyClick(form->aview->lineEdit(), Qt::Key_Return);
        // The rows of this folder: the previous one's go first.
        const bool listed = QTest::qWaitFor(
            [&] {
                if (form->lview->topLevelItemCount() != kFiles) return false;
                return form->Page()->listView->GetRoot()->GetName() == ("big-" + std::to_string(iteration)).c_str();
            },
            60000);
        if (!listed) state.SkipWithError("the rows did not arrive within 60 s");
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        state.counters["rows"] = form->lview->topLevelItemCount();
        ratios += static_cast<double>(clock.elapsed()) / kPacingBoundMs;
        ++iteration;
    }
    state.counters["bound_ms"] = kPacingBoundMs;
    state.counters["ratio"] = iteration > 0 ? ratios / iteration : 0;
}
BENCHMARK(FolderOf10000FilesListed)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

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
