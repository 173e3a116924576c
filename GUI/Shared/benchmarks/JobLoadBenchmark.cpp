// LoadJob of a job of 10,000 nodes: 100 targets of 99 settings below one
// root, values with quotes and a scrambled password in each target; and of
// a job whose nodes nest as deep as the argument, each the only child of the
// one above (the time per node stays the same however deep).
#include "JobFile.h"
#include "JobNode.h"
#include "IsolatedRegistry.h"
#include "JobTestSupport.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string TenThousandNodeJob() {
    CoreTest::IsolateProcessRegistryInTemp();
    Core::IObjectRegistry::GetInstance()->SetString("closing", "1");
    JobNodeRef list(new JobNode("jobs", NodeRef()));
    JobNodeRef job(new JobNode("Daily", NodeRef(list)));
    for (int target = 1; target <= 100; ++target) {
        const std::string folder = "Targets/" + std::to_string(1000 + target).substr(1) + "/";
        job->AddNode(Core::MPathString((folder + "Password").c_str()), "s3cr\"t");
        for (int setting = 1; setting < 99; ++setting)
            job->AddNode(Core::MPathString((folder + "Setting" + std::to_string(setting)).c_str()),
                         "say \"value\" > /tmp/out");
    }
    Core::MReference<JobTest::MemoryStream> out = JobTest::Stream();
    SaveJob(job, Core::MReference<Core::IByteStream>(out));
    return out->Data();
}

void BM_LoadJob10000Nodes(benchmark::State& state) {
    const std::string text = TenThousandNodeJob();
    for (auto _ : state) {
        JobNodeRef list(new JobNode("jobs", NodeRef()));
        LoadJob(list, Core::MReference<Core::IByteStream>(JobTest::Stream(text)), "");
        benchmark::DoNotOptimize(list->GetChildCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadJob10000Nodes)->Unit(benchmark::kMillisecond);

// Reloading the same job in place under its name: every node is found again.
void BM_ReloadJob10000Nodes(benchmark::State& state) {
    const std::string text = TenThousandNodeJob();
    JobNodeRef list(new JobNode("jobs", NodeRef()));
    LoadJob(list, Core::MReference<Core::IByteStream>(JobTest::Stream(text)), "Daily");
    for (auto _ : state) LoadJob(list, Core::MReference<Core::IByteStream>(JobTest::Stream(text)), "Daily");
}
BENCHMARK(BM_ReloadJob10000Nodes)->Unit(benchmark::kMillisecond);

void BM_LoadNestedJob(benchmark::State& state) {
    const std::string text = JobTest::NestedJobText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        JobNodeRef list(new JobNode("jobs", NodeRef()));
        LoadJob(list, Core::MReference<Core::IByteStream>(JobTest::Stream(text)), "");
        benchmark::DoNotOptimize(list->GetChildCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LoadNestedJob)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
