// Listing a folder of 10,000 files through a link of the shipped catalogue
// beside the same listing through "file" directly (names, sizes, times and
// attributes of every entry); and the load of the shipped catalogue.
#include "MFileSystemLink.h"

#include "ILinkCatalog.h"
#include "IsolatedRegistry.h"
#include "TempFolder.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Plugin/IPluginHandler.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kFiles = 10000;

// The listed folder, made once: the XDG documents folder of the test
// account, and the cached URL of the link for the system account.
const std::string& Listed() {
    // The static pointer makes the set-up run once per process, however many benchmarks call this.
    // The string is never freed, so the returned reference stays valid to the end.
    static const std::string* folder = [] {
        // Has to come first: HOME and "config/appdata" are read below and must already point to
        // the isolated places.
        CoreTest::IsolateProcessRegistryInTemp();
        auto* made = new std::string(std::string(std::getenv("HOME")) + "/Documents");
        std::filesystem::create_directories(*made);
        for (int i = 0; i < kFiles; ++i) CoreTest::WriteFile(*made + "/file" + std::to_string(i) + ".txt", "x");
        const std::string data(Core::MPathString(Core::GetObjectRegistry()->GetString("config/appdata")).view());
        // The key is the catalogue's path with its leading "/", the form in which the link file
        // system asks the cache.
        CoreTest::WriteFile(data + "/link_cache.dat", "last_user=root\r\n/root/Personal/Documents=file://" + *made + "\r\n");
        ::chmod((data + "/link_cache.dat").c_str(), 0600);
        return made;
    }();
    return *folder;
}

// Both listings run through this one function, so they differ only in the file system behind fs.
void List(Core::IFileSystem& fs, benchmark::State& state) {
    int64_t entries = 0;
    Core::MFileTime created{}, accessed{}, written{};
    for (bool more = fs.First(); more; more = fs.Next()) {
        benchmark::DoNotOptimize(fs.GetName());
        benchmark::DoNotOptimize(fs.GetSize());
        benchmark::DoNotOptimize(fs.GetAttrib());
        fs.GetTimes(created, accessed, written);
        ++entries;
    }
    // Without the count, a link that resolves to nothing would list no entries and pass for a very
    // fast run.
    if (entries != kFiles) state.SkipWithError("the listing is incomplete");
}

void ListThroughFile(benchmark::State& state) {
    Core::MReference<Core::IFileSystem> fs =
        Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(Listed().c_str()));
    for (auto _ : state) {
        fs->Open(Core::MPathString(Listed().c_str()), Core::MString(""));
        List(*fs, state);
    }
}

void ListThroughLink(benchmark::State& state) {
    // Must precede the construction of link: that loads the catalogue and with it the cache file,
    // once per process.
    Listed();
    MFileSystemLink link;
    for (auto _ : state) {
        // Inside the loop, so resolving the link is part of the measured time, as opening the
        // folder is in ListThroughFile.
        link.Open(Core::MPathString("Shortcuts/Personal/Documents"), Core::MString(""));
        List(link, state);
    }
}

void LoadShippedCatalogue(benchmark::State& state) {
    Listed();
    const Core::MReference<Core::IPluginHandler> plugins = Core::IPluginHandler::GetInstance();
    // Registers the plug-ins of the folder; "linkcat" is looked up right after it.
    plugins->Load(Core::MString("File"));
    Core::MReference<Core::ICatalog> made(
        static_cast<Core::ICatalog*>(plugins->GetPlugins()->Get(Core::MString("linkcat"))->Create()));
    Core::MReference<ILinkCatalog> catalogue(made);
    const Core::MPathString file((std::string(Core::GetAppPath()) + "qmlinkc.xml").c_str());
    // One catalogue object is loaded again and again, so creating it is not measured.
    for (auto _ : state)
        if (catalogue->OpenCatalog(file) != 0) state.SkipWithError("the catalogue did not load");
}

BENCHMARK(ListThroughFile)->Unit(benchmark::kMillisecond);
BENCHMARK(ListThroughLink)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadShippedCatalogue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
