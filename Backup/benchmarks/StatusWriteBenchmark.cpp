// One full status write, as the copy loop makes after nearly every step,
// into a folder on the local disk: the engine's write (a temporary file
// renamed over the status file) beside the everyday alternative of
// truncating and rewriting the file in place, which a reader may find half
// written. Run from a folder on the disk to measure (the status folder is
// made below the current folder).
#include "JobStatusFiles.h"

#include "IsolatedRegistry.h"
#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

std::string BenchFolder() {
    static const CoreTest::TempFolder folder(std::filesystem::current_path().string());
    return folder.Path();
}

void BM_FullStatusWrite(benchmark::State& state) {
    StatusUpdate status(Core::MString((BenchFolder() + "/daily.xml").c_str()));
    int64_t files = 0;
    for (auto _ : state) {
        ++files;
        status.WriteFullStatus(static_cast<int>(files), files * 4096, files * 4096,
                               "/home/ann/Documents/Reports/2024/quarterly-report-final.odt", "Copying Files", "", 42, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullStatusWrite);

void BM_FullStatusRewriteInPlace(benchmark::State& state) {
    const StatusUpdate status(Core::MString((BenchFolder() + "/inplace.xml").c_str()));
    const std::string path = BenchFolder() + "/inplace.status";
    int64_t files = 0;
    for (auto _ : state) {
        ++files;
        const std::string record =
            status.FullRecord(static_cast<int>(files), files * 4096, files * 4096,
                              "/home/ann/Documents/Reports/2024/quarterly-report-final.odt", "Copying Files", "", 42);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        benchmark::DoNotOptimize(::write(fd, record.data(), record.size()));
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullStatusRewriteInPlace);

}  // namespace

int main(int argc, char** argv) {
    CoreTest::IsolateProcessRegistryInTemp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(BenchFolder(), ignored);
    return 0;
}
