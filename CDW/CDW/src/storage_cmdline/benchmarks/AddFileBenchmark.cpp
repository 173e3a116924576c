// "addfile" with original 0 of a 256 MiB file through the staged cwdiscd into
// the test driver, beside cp of the same file into the same folder (cp copies
// inside the kernel) and dd with the service's 65535-byte blocks (through a
// buffer, as a driver receives the data). The service's figure is the time
// from the rename of "action.in" to the appearance of "action.out", as the
// client sees it. Every copy goes to a file that is not there yet.
#include "FakeDriverSetup.h"
#include "IsolatedRegistry.h"
#include "Platform/ProcessLauncher.h"
#include "ServiceRun.h"
#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace {

constexpr size_t kFileSize = size_t{256} << 20;

struct Setup {
    CoreTest::TempFolder folder;
    std::string commands = folder / "commands";
    std::string source = folder / "source.cwa";
    std::optional<StorageTest::FakeDriverEnvironment> environment;
    std::optional<DiscTest::ServiceRun> service;

    Setup() {
        CoreTest::IsolateProcessRegistry(folder / "registry");
        ::mkdir(commands.c_str(), 0700);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + i / 4093);
        std::ofstream out(source, std::ios::binary);
        for (size_t written = 0; written < kFileSize; written += block.size()) out << block;
        out.close();
        environment.emplace("sr0:=Writer", "", folder.Path());
        service.emplace(std::vector<std::string>{"-f", commands + "/action.in"}, folder.Path());
        Exchange("action=open\ndrive=sr0:");
    }
    ~Setup() { Exchange("action=shutdown"); }

    // Sends a command and answers the seconds from its rename into place to
    // its answer.
    double Exchange(const std::string& command) {
        const std::string in = commands + "/action.in";
        const std::string out = commands + "/action.out";
        ::unlink(out.c_str());
        std::ofstream(in + ".writing") << command;
        const auto start = std::chrono::steady_clock::now();
        ::rename((in + ".writing").c_str(), in.c_str());
        struct stat status {};
        while (::stat(out.c_str(), &status) != 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// Destroyed at exit, which shuts the service down and removes the folder.
Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_AddFileThroughService(benchmark::State& state) {
    Setup& setup = Shared();
    const std::string staged = setup.folder / "session/source.cwa";
    for (auto _ : state) {
        ::unlink(staged.c_str());
        state.SetIterationTime(setup.Exchange("action=addfile\nfilepath=" + setup.source));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// Runs the command line that copies to target, once per iteration.
void Copy(benchmark::State& state, const std::function<std::vector<std::string>(const std::string& source, const std::string& target)>& command) {
    Setup& setup = Shared();
    const std::string target = setup.folder / "copy.cwa";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Core::Platform::RunAndWait(command(setup.source, target));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ::unlink(target.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_AddFileThroughService)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
void BM_CopyWithCp(benchmark::State& state) {
    Copy(state, [](const std::string& source, const std::string& target) { return std::vector<std::string>{"/bin/cp", source, target}; });
}

void BM_CopyWithDd65535(benchmark::State& state) {
    Copy(state, [](const std::string& source, const std::string& target) {
        return std::vector<std::string>{"/bin/dd", "if=" + source, "of=" + target, "bs=65535", "status=none"};
    });
}

BENCHMARK(BM_CopyWithCp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWithDd65535)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
