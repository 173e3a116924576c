// A search of a generated tree of 100,000 files (100 folders of 1,000, in
// /dev/shm where there is one) for "*.doc", beside the everyday ways to
// walk the same tree:
//   PlainWalk            every entry through the "file" file system, no test
//   Search               the "search" file system, the pattern compiled once per Open
//   WalkCompilingPerName the plain walk testing each name with MRegEx, which
//                        compiles the pattern for every name
//   FindIname            find -iname '*.doc' on the same tree
// Every tenth file is a result.
#include "SearchPath.h"

#include "IsolatedRegistry.h"

#include "IO/CatalogWalk.h"
#include "IO/IFileSystemHandler.h"
#include "Platform/ProcessLauncher.h"
#include "String/MRegEx.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

// The tree, made on first use and removed at exit.
const std::string& Tree() {
    static const std::string& root = *[] {
        CoreTest::IsolateProcessRegistryInTemp();
        const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        auto* folder = new std::string(base + "/cwsearch-XXXXXX");
        if (::mkdtemp(folder->data()) == nullptr) std::abort();
        for (int f = 0; f < kFolders; ++f) {
            const std::string sub = *folder + "/folder" + std::to_string(f);
            std::filesystem::create_directory(sub);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const std::string name = sub + "/file" + std::to_string(i) + (i % 10 == 0 ? ".DOC" : ".txt");
                ::close(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            }
        }
        std::atexit([] { std::filesystem::remove_all(Tree()); });
        return folder;
    }();
    return root;
}

std::string SearchUrl() {
    std::string encoded;
    for (const char c : "file://" + Tree()) encoded += c == '/' ? ";41;" : c == ':' ? ";81;" : std::string(1, c);
    return "search://;0se;*.doc;e28;" + encoded + ";a15;";
}

void PlainWalk(benchmark::State& state) {
    const Core::MURLString url(("file://" + Tree()).c_str());
    for (auto _ : state) {
        int64_t entries = 0;
        Core::MReference<Core::IFileSystem> fs = Core::GetFileSystemHandler()->GetFileSystem(url);
        Core::WalkOpenFolder(*fs, [&](const Core::MPathString&, const Core::MString&) { ++entries; });
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * kFolders * (kFilesPerFolder + 1));
}

void Search(benchmark::State& state) {
    const Core::MURLString url(SearchUrl().c_str());
    for (auto _ : state) {
        int64_t results = 0;
        Core::MReference<Core::IFileSystem> fs = Core::GetFileSystemHandler()->GetFileSystem(url);
        for (bool more = fs->First(); more; more = fs->Next()) ++results;
        if (results != kFolders * kFilesPerFolder / 10) state.SkipWithError("wrong result count");
    }
    state.SetItemsProcessed(state.iterations() * kFolders * (kFilesPerFolder + 1));
}

void WalkCompilingPerName(benchmark::State& state) {
    const Core::MURLString url(("file://" + Tree()).c_str());
    const Core::MRegEx pattern(MaskToPattern("*.doc"));
    for (auto _ : state) {
        int64_t results = 0;
        Core::MReference<Core::IFileSystem> fs = Core::GetFileSystemHandler()->GetFileSystem(url);
        Core::WalkOpenFolder(*fs, [&](const Core::MPathString& path, const Core::MString&) {
            results += pattern.Match(path.File()) ? 1 : 0;
        });
        benchmark::DoNotOptimize(results);
    }
    state.SetItemsProcessed(state.iterations() * kFolders * (kFilesPerFolder + 1));
}

void FindIname(benchmark::State& state) {
    for (auto _ : state) {
        const int status = Core::Platform::RunAndWait({"find", Tree(), "-iname", "*.doc", "-fprint", "/dev/null"});
        if (status != 0) state.SkipWithError("find failed");
    }
    state.SetItemsProcessed(state.iterations() * kFolders * (kFilesPerFolder + 1));
}

BENCHMARK(PlainWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Search)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WalkCompilingPerName)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindIname)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
