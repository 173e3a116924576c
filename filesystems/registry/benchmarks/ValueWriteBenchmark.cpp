// Writing a 1 MiB registry value through its stream: in 4 KiB pieces beside
// one write of the whole byte form, each through to the store at Close.
#include "MFileSystemRegistry.h"

#include "IsolatedRegistry.h"

#include "Object/MReference.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int64_t kValueSize = 1024 * 1024;

const std::string& ByteForm() {
    static const std::string bytes = [] {
        CoreTest::IsolateProcessRegistryInTemp();
        std::string form("\x03\0\0\0", 4);
        for (int64_t i = 0; i < kValueSize; ++i) form += static_cast<char>(i * 131);
        return form;
    }();
    return bytes;
}

void WriteValue(benchmark::State& state) {
    const int64_t piece = state.range(0);
    const std::string& bytes = ByteForm();
    MFileSystemRegistry fs;
    for (auto _ : state) {
        Core::MReference<Core::IByteStream> out =
            fs.OpenStream(Core::MPathString("HKEY_CURRENT_USER/Bench/value"), Core::MString("cwo"));
        Core::IByteStream& stream = *out;
        for (int64_t done = 0; done < static_cast<int64_t>(bytes.size()); done += piece)
            stream.Write(bytes.data() + done, std::min<int64_t>(piece, static_cast<int64_t>(bytes.size()) - done));
        out->Close();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(WriteValue)->Arg(4096)->Arg(kValueSize + 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
