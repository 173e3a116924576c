// The walk over a job's sources without copying, on a tree of 100,000
// entries (100 folders of 999 files) on the local disk: the size estimate's
// walk (source iterator, file-system iterator, size and attributes of each
// entry), the copy loop's walk (each entry's operation prepared: target
// path, replace and include rules; every file left out by its extension, so
// nothing is opened), and the everyday alternative, a recursive directory
// listing with a stat of each entry. Items are entries; the walk must
// manage at least 50,000 a second. Run from a folder on the disk to
// measure (the tree is made below the current folder, once).
#include "FileSystemOperation.h"
#include "JobTrees.h"
#include "MFileSystemIterator.h"
#include "MReplaceAll.h"
#include "MRestoreToAlternate.h"
#include "SourceIterator.h"

#include "IO/IFileSystemHandler.h"

#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 999;

const CoreTest::TempFolder& Tree() {
    static const CoreTest::TempFolder scratch(std::filesystem::current_path().string());
    static const bool made = [] {
        for (int folder = 0; folder < kFolders; ++folder) {
            const std::string path = scratch / ("src/folder" + std::to_string(folder));
            std::filesystem::create_directories(path);
            for (int file = 0; file < kFilesPerFolder; ++file)
                CoreTest::WriteFile(path + "/file" + std::to_string(file) + ".tmp", "x");
        }
        std::filesystem::create_directories(scratch / "dst");
        return true;
    }();
    (void)made;
    return scratch;
}

JobNodeRef WalkJob() {
    JobNodeRef job = BackupTest::NewJob();
    BackupTest::AddLevels(job, {"Sources", "include", "file://", (Tree() / "src").c_str()}, "include");
    BackupTest::AddLevels(job, {"Settings", "Backup", "Exclude"}, "tmp");
    return job;
}

void BM_EstimateWalk(benchmark::State& state) {
    const JobNodeRef job = WalkJob();
    int64_t entries = 0;
    for (auto _ : state) {
        MSourceIterator sources(job);
        for (bool source = sources.First(); source; source = sources.Next()) {
            MFileSystemIterator walk(sources.GetFileSystem(), {}, {}, {}, {}, {});
            for (bool entry = walk.First(); entry; entry = walk.Next()) {
                auto fs = walk.GetSource();
                benchmark::DoNotOptimize(fs->GetSize());
                benchmark::DoNotOptimize(fs->GetAttrib());
                ++entries;
            }
        }
    }
    state.SetItemsProcessed(entries);
}
BENCHMARK(BM_EstimateWalk)->Unit(benchmark::kMillisecond);

void BM_CopyLoopWalkWithoutCopying(benchmark::State& state) {
    const JobNodeRef job = WalkJob();
    const auto target = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString((Tree() / "dst").c_str()));
    const FileSystemOperationRef copy(new MFileSystemOperationCopy);
    int64_t entries = 0;
    for (auto _ : state) {
        MSourceIterator sources(job);
        for (bool source = sources.First(); source; source = sources.Next()) {
            MFileSystemIterator walk(sources.GetFileSystem(), target, copy, RestoreToStrategyRef(new MRestoreToAlternate),
                                     ReplaceStrategyRef(new MReplaceAll), sources.GetIncludeStrategy());
            for (bool entry = walk.First(); entry; entry = walk.Next()) {
                benchmark::DoNotOptimize(walk.GetOperation()->Step());
                ++entries;
            }
        }
    }
    state.SetItemsProcessed(entries);
}
BENCHMARK(BM_CopyLoopWalkWithoutCopying)->Unit(benchmark::kMillisecond);

void BM_RecursiveListingWithStat(benchmark::State& state) {
    const std::string root = Tree() / "src";
    int64_t entries = 0;
    for (auto _ : state) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            struct stat info;
            benchmark::DoNotOptimize(::lstat(entry.path().c_str(), &info));
            ++entries;
        }
    }
    state.SetItemsProcessed(entries);
}
BENCHMARK(BM_RecursiveListingWithStat)->Unit(benchmark::kMillisecond);

}  // namespace
