// Writing a 64 MiB archive in 64 KiB pieces, and closing it, through the
// "cdw" stream (the first-write hook over the staging file) beside the "file"
// stream it wraps, with a stand-in service. Opening and deleting the file are
// left out of the times.
#include "DiscServiceClient.h"
#include "IO/IFileSystemHandler.h"
#include "IsolatedRegistry.h"
#include "MFileSystemCDW.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

namespace {

// At 64 KiB a piece, one archive takes 1024 writes.
constexpr int64_t kArchiveSize = 64 * 1024 * 1024;
constexpr int64_t kPiece = 64 * 1024;

const std::string& Piece() {
    static const std::string piece(kPiece, 'a');
    return piece;
}

const std::string& Folder() {
    static CoreTest::TempFolder* folder = [] {
        CoreTest::IsolateProcessRegistryInTemp();
        auto* made = new CoreTest::TempFolder;
        Core::GetObjectRegistry()->SetString("config/cdw/temp_dir", Core::MString(made->Path().c_str()));
        DiscService::ReplaceAction([](const std::string& action, const std::string&) {
            return action == "mediatype" ? std::string("CD-RW") : std::string();
        });
        return made;
    }();
    return folder->Path();
}

// Closing belongs to the measured work, so both benchmarks time it along with the writes.
void WriteArchive(Core::IByteStream& stream) {
    for (int64_t done = 0; done < kArchiveSize; done += kPiece) stream.Write(Piece().data(), kPiece);
    stream.Close();
}

void FileStream(benchmark::State& state) {
    const std::string path = Folder() + "/plain.cwt";
    Core::MReference<Core::IFileSystem> local = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString("file://"));
    for (auto _ : state) {
        state.PauseTiming();
        Core::MReference<Core::IByteStream> out = local->OpenStream(Core::MPathString(path.c_str()), Core::MString("cwo"));
        state.ResumeTiming();
        WriteArchive(*out);
        state.PauseTiming();
        ::unlink(path.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kArchiveSize);
}

void CdwStream(benchmark::State& state) {
    Folder();
    MFileSystemCDW fs;
    fs.Open("img0:", "");
    for (auto _ : state) {
        state.PauseTiming();
        Core::MReference<Core::IByteStream> out = fs.OpenStream("backup.cwa", "cwo");
        state.ResumeTiming();
        WriteArchive(*out);
        state.PauseTiming();
        // Closing the file system falls in the paused stretch, as the unlink does in FileStream,
        // so the two times cover the same steps.
        fs.Close();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kArchiveSize);
}

// Wall-clock time is used because time spent waiting for the disk would not show in CPU time.
BENCHMARK(FileStream)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(CdwStream)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
