// Text-stream parsing as the job readers do it: ReadTo("<") to skip to the
// next tag and ReadTo(">") to take it, over a job-like text of 10,000 nodes,
// and the refill of one small file, which must cost a small buffer.
#include "IO/MStringStreamImpl.h"
#include "Object/MReference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace Core;

namespace {

// A byte stream over a fixed text.
class TextBytes : public IByteStream {
public:
    explicit TextBytes(const std::string& text) : text_(text) {}
    int64_t Read(char* buffer, int64_t count) override {
        const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(text_.size()) - position_);
        std::memcpy(buffer, text_.data() + position_, static_cast<size_t>(n));
        position_ += n;
        return n;
    }
    int64_t Write(const char*, int64_t count) override { return count; }
    void Close() override {}

private:
    const std::string& text_;
    int64_t position_ = 0;
};

const std::string& JobText() {
    static const std::string* text = [] {
        auto* built = new std::string("<job>");
        for (int i = 0; i < 10000; ++i)
            *built += "<node name=\"n" + std::to_string(i) + "\"><path>/home/u/data/" + std::to_string(i) +
                      "</path></node>\n";
        *built += "</job>";
        return built;
    }();
    return *text;
}

void BM_ParseTenThousandNodes(benchmark::State& state) {
    const std::string& text = JobText();
    for (auto _ : state) {
        MReference<IStringStream> stream(new MStringStreamImpl(MReference<IByteStream>(new TextBytes(text))));
        int tags = 0;
        for (;;) {
            stream->ReadTo("<", false);
            if (stream->ReadTo(">", true).Length() == 0) break;
            ++tags;
        }
        benchmark::DoNotOptimize(tags);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseTenThousandNodes)->Unit(benchmark::kMillisecond);

void BM_ReadSmallFile(benchmark::State& state) {
    const std::string text(200, 'x');
    for (auto _ : state) {
        MReference<IStringStream> stream(new MStringStreamImpl(MReference<IByteStream>(new TextBytes(text))));
        benchmark::DoNotOptimize(stream->ReadTo("<", false));
    }
}
BENCHMARK(BM_ReadSmallFile);

}  // namespace
