// LoadJob of a job of 10,000 nodes: 100 targets of 99 settings below one
// root, values with quotes and a scrambled password in each target.
#include "JobFile.h"
#include "JobNode.h"
#include "../tests/IsolatedRegistry.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class TextStream : public Core::IByteStream {
public:
    explicit TextStream(const std::string& text) : text_(text) {}
    int64_t Read(char* buffer, int64_t count) override {
        const size_t n = std::min(static_cast<size_t>(count), text_.size() - position_);
        std::memcpy(buffer, text_.data() + position_, n);
        position_ += n;
        return static_cast<int64_t>(n);
    }
    int64_t Write(const char* buffer, int64_t count) override {
        text_.append(buffer, static_cast<size_t>(count));
        return count;
    }
    void Close() override {}
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    size_t position_ = 0;
};

std::string TenThousandNodeJob() {
    UiCommonTest::IsolateProcessRegistryInTemp();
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
    Core::MReference<TextStream> out(new TextStream(""));
    SaveJob(job, Core::MReference<Core::IByteStream>(out));
    return out->Text();
}

void BM_LoadJob10000Nodes(benchmark::State& state) {
    const std::string text = TenThousandNodeJob();
    for (auto _ : state) {
        JobNodeRef list(new JobNode("jobs", NodeRef()));
        LoadJob(list, Core::MReference<Core::IByteStream>(new TextStream(text)), "");
        benchmark::DoNotOptimize(list->GetChildCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadJob10000Nodes)->Unit(benchmark::kMillisecond);

// Reloading the same job in place under its name: every node is found again.
void BM_ReloadJob10000Nodes(benchmark::State& state) {
    const std::string text = TenThousandNodeJob();
    JobNodeRef list(new JobNode("jobs", NodeRef()));
    LoadJob(list, Core::MReference<Core::IByteStream>(new TextStream(text)), "Daily");
    for (auto _ : state) LoadJob(list, Core::MReference<Core::IByteStream>(new TextStream(text)), "Daily");
}
BENCHMARK(BM_ReloadJob10000Nodes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
