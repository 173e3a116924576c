// The editor's processor time over 60 s of idling with the jobs page and the
// two job status pages docked (the real plug-ins of the program folder)
// against the editor without them. The counter "ratio" is the time with the
// pages over the time without.
#include "IdleCpu.h"
#include "IsolatedRegistry.h"
#include "Platform/System.h"
#include "TempFolder.h"
#include "Thread/MCriticalSection.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <fstream>

namespace {

void IdleCpuWithJobPages(benchmark::State& state) {
    for (auto _ : state) {
        const double without = IdleCpu::IdleSeconds({});
        const double with = IdleCpu::IdleSeconds({"Jobs", "JobStatus", "JobStatus"});
        state.counters["cpu_s_without"] = without;
        state.counters["cpu_s_with"] = with;
        state.counters["ratio"] = without > 0 ? with / without : 0;
    }
}
BENCHMARK(IdleCpuWithJobPages)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    Core::SetMainThread(Core::Platform::CurrentThreadId());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    CoreTest::IsolateProcessRegistryInTemp();
    const auto registry = Core::IObjectRegistry::GetInstance();
    registry->SetString("closing", "1");
    // A job folder of ten jobs, which the jobs page lists and looks at.
    CoreTest::TempFolder jobs;
    for (int i = 0; i < 10; ++i)
        std::ofstream(jobs.Path() + "/Job " + std::to_string(i) + ".xml")
            << "<node name=\"Job " << i << "\">\r\n  <node name=\"Size\" value=\"1 MB\"/>\r\n</node>\r\n";
    registry->SetString("config/job_dir", jobs.Path().c_str());
    QApplication application(argc, argv);
    for (const char* file : {"UI/PJobList.so", "UI/PProgressView.so"}) Core::GetPluginHandler()->Load(file);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
