// The native stream's cost over the bare system calls: one file of 32 MiB,
// written and read sequentially in 64 KiB pieces, through MFileNative and
// through plain open/read/write. The file lies in /dev/shm where there is one
// (memory, no write-back competing with the runs), so the figures show the
// stream's own overhead, not the disk.
#include "MFileNative.h"

#include "Object/MReference.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int64_t kPiece = 64 * 1024;
constexpr int64_t kFileSize = 32 * 1024 * 1024;

const std::string& FilePath() {
    static const std::string path = [] {
        std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/cwbench-XXXXXX" : "/tmp/cwbench-XXXXXX";
        const int descriptor = ::mkstemp(pattern.data());
        ::close(descriptor);
        return pattern;
    }();
    return path;
}

std::vector<char>& Piece() {
    static std::vector<char> piece(kPiece, 'x');
    return piece;
}

void PlainWrite(benchmark::State& state) {
    for (auto _ : state) {
        const int descriptor = ::open(FilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (int64_t done = 0; done < kFileSize; done += kPiece)
            benchmark::DoNotOptimize(::write(descriptor, Piece().data(), kPiece));
        ::close(descriptor);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void NativeWrite(benchmark::State& state) {
    for (auto _ : state) {
        Core::MReference<MFileNative> file(new MFileNative(Core::MPathString(FilePath().c_str()), Core::MString("cwo")));
        for (int64_t done = 0; done < kFileSize; done += kPiece) benchmark::DoNotOptimize(file->Write(Piece().data(), kPiece));
        file->Close();
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void PlainRead(benchmark::State& state) {
    for (auto _ : state) {
        const int descriptor = ::open(FilePath().c_str(), O_RDONLY | O_CLOEXEC);
        while (::read(descriptor, Piece().data(), kPiece) > 0) {
        }
        ::close(descriptor);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void NativeRead(benchmark::State& state) {
    for (auto _ : state) {
        Core::MReference<MFileNative> file(new MFileNative(Core::MPathString(FilePath().c_str()), Core::MString("r")));
        while (file->Read(Piece().data(), kPiece) > 0) {
        }
        file->Close();
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

// Writes come first, so that the reads find the file whole.
BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(NativeWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(NativeRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::unlink(FilePath().c_str());
    return 0;
}
