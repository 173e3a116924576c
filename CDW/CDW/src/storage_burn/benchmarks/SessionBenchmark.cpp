// A 256 MiB archive burnt into a new image: the driver's EndSession until its
// job reports 100 beside xorriso writing the same file into a new image.
#include "DiscError.h"
#include "IsolatedRegistry.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "StorageDevice.h"
#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

constexpr int64_t kArchiveSize = 256 * 1024 * 1024;

struct Workload {
    CoreTest::TempFolder folder;
    // Both paths are built from folder, so they must stay declared after it.
    std::string archive = folder / "backup.cwa";
    std::string image = folder / "disc.iso";
    StorageCreateDeviceFn create = nullptr;
    StorageDestroyDeviceFn destroy = nullptr;

    Workload() {
        CoreTest::IsolateProcessRegistryInTemp();
        // Set before any device opens, because a device reads its drive list on its first Open and
        // finds img0: there.
        Core::GetObjectRegistry()->SetString("config/cdw/image_drives", Core::MString(("img0:=" + image).c_str()));
        std::ofstream out(archive, std::ios::binary);
        std::string block(1024 * 1024, '\0');
        for (int64_t mib = 0; mib < kArchiveSize / (1024 * 1024); ++mib) {
            // The pattern repeats every 251 bytes and shifts by one per MiB: the first block
            // starts 0, 131, 11, the second 1, 132, 12.
            for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + static_cast<size_t>(mib)) % 251);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        void* library = ::dlopen((std::string(Core::Platform::ExecutableFolder()) + "File/storage_burn.so").c_str(), RTLD_NOW);
        create = reinterpret_cast<StorageCreateDeviceFn>(::dlsym(library, "_CreateDevice"));
        destroy = reinterpret_cast<StorageDestroyDeviceFn>(::dlsym(library, "_DestroyDevice"));
    }
};

Workload& TheWorkload() {
    // Built on the first call, which both benchmarks make ahead of their timed loop, so writing
    // the archive is not measured.
    static Workload* workload = new Workload;
    return *workload;
}

void DriverEndSession(benchmark::State& state) {
    Workload& work = TheWorkload();
    for (auto _ : state) {
        ::unlink(work.image.c_str());
        // With the image just removed, each round burns a first session and never grows an earlier
        // one.
        StorageDevice* device = work.create();
        device->Open("img0:");
        device->AddFile(work.archive.c_str());
        if (!device->EndSession()) state.SkipWithError("EndSession failed");
        // EndSession only starts the job on a worker thread. The wait polls in steps of 100 ms, so
        // a measured time can include up to one step of idling.
        device->WaitForCompletion();
        // Progress answers 100 after a failed job too, and sets the last error that tells the two
        // apart, so it has to be called first.
        if (device->Progress() != 100 || Disc::GetLastError() != 0) state.SkipWithError("the burn failed");
        // Closing the drive and freeing the device stay out of the measured time.
        state.PauseTiming();
        work.destroy(device);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kArchiveSize);
}

void XorrisoNewImage(benchmark::State& state) {
    Workload& work = TheWorkload();
    for (auto _ : state) {
        ::unlink(work.image.c_str());
        if (Core::Platform::RunAndWait({"xorriso", "-report_about", "FAILURE", "-outdev", work.image, "-map", work.archive,
                                        "/backup.cwa", "-commit"}) != 0)
            state.SkipWithError("xorriso failed");
    }
    state.SetBytesProcessed(state.iterations() * kArchiveSize);
}

// Real time is needed because the work runs in another thread here and in a child process below,
// which the calling thread's CPU time would miss.
BENCHMARK(DriverEndSession)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(XorrisoNewImage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
