// Listing a folder into file-tree nodes beside the bare readdir and stat of
// the same folder, locally and inside an archive; and the pictures of
// 10,000 nodes of 20 extensions beside a theme lookup per file.
//
// Folders of 1,000, 10,000 and 100,000 empty files are made once per run in
// the temp folder (the archive copies through the staged cwfs).
#include "IsolatedRegistry.h"
#include "TempFolder.h"
#include "UIFile.h"
#include "UIFileLoadDetails.h"
#include "XFSNode.h"
#include "kit/ImageList.h"

#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/ProcessLauncher.h"

#include <QApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

CoreTest::TempFolder& Scratch() {
    static auto* folder = new CoreTest::TempFolder();
    return *folder;
}

// The folder of count empty files, made on first use.
std::string FolderOf(int count) {
    static std::map<int, std::string> made;
    if (auto found = made.find(count); found != made.end()) return found->second;
    const std::string folder = Scratch() / ("files" + std::to_string(count));
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const int fd = ::open((folder + "/file" + std::to_string(i) + ".dat").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
    return made[count] = folder;
}

// The URL of the same files inside an archive, made on first use.
std::string ArchiveOf(int count) {
    static std::map<int, std::string> made;
    if (auto found = made.find(count); found != made.end()) return found->second;
    const std::string archive = Scratch() / ("files" + std::to_string(count) + ".cwa");
    Core::Platform::RunAndWait({std::string(Core::GetAppPath()) + "cwfs", "cp", "-r", FolderOf(count), "cwa://file://" + archive});
    return made[count] = "cwa://file://" + archive + "/files" + std::to_string(count);
}

// One full listing of url into a new top-level node, timed; making and
// deleting the tree (parents and children hold each other) are not.
int64_t TimedListing(benchmark::State& state, const std::string& url) {
    state.PauseTiming();
    XFSNodeRef root(new XFSNode("Sources", NodeRef()));
    root->SetSession(UIFileSessionRef(new UIFileSession()));
    UIFileRef top(new UIFile(Core::MString(url.c_str()), NodeRef(root), root->GetSession()));
    state.ResumeTiming();
    top->LoadChildren(true);
    state.PauseTiming();
    const int64_t listed = top->GetChildCount();
    top->Delete();
    state.ResumeTiming();
    return listed;
}

void LocalListing(benchmark::State& state) {
    const std::string folder = FolderOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (TimedListing(state, "file://" + folder) != state.range(0)) state.SkipWithError("not every file listed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ArchiveListing(benchmark::State& state) {
    const std::string url = ArchiveOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (TimedListing(state, url) != state.range(0)) state.SkipWithError("not every file listed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What any listing of the folder costs at least: readdir and one stat per entry.
void ReaddirAndStat(benchmark::State& state) {
    const std::string folder = FolderOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DIR* dir = ::opendir(folder.c_str());
        int64_t entries = 0;
        while (const dirent* entry = ::readdir(dir)) {
            struct stat info {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) ++entries;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

constexpr int kDrawn = 10000;
const char* const kExtensions[20] = {".txt", ".doc", ".pdf", ".png", ".jpg", ".mp3", ".zip", ".xml", ".htm", ".csv",
                                     ".odt", ".ods", ".svg", ".gif", ".wav", ".avi", ".tar", ".log", ".ini", ".cpp"};

std::string DrawnName(int i) { return "file" + std::to_string(i) + kExtensions[i % 20]; }

// The cache of icons by extension lives for the process: after the first
// iteration (which asks the theme 11 times per extension) every file costs
// its two look-ups.
void LoadDetailsOfDrawnFiles(benchmark::State& state) {
    Kit::ImageList images;
    images.Add(QImage(16, 16, QImage::Format_RGB32));
    UIFileSessionRef session(new UIFileSession(&images));
    for (auto _ : state) {
        state.PauseTiming();
        XFSNodeRef root(new XFSNode("Sources", NodeRef()));
        root->SetSession(session);
        UIFileRef top(new UIFile("file:///data", NodeRef(root), session));
        for (int i = 0; i < kDrawn; ++i)
            UIFileRef(new UIFile(DrawnName(i).c_str(), NodeRef(top), UIFileSessionRef()))->SetFolder(false);
        const NodeListRef files = top->GetChildren();
        state.ResumeTiming();
        for (int i = 0; i < files->Count(); ++i) files->Get(i)->LoadDetails();
        state.PauseTiming();
        top->Delete();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDrawn);
    state.counters["images"] = images.Count();
}

// The everyday way to find a file's icon: its type, then the theme's icon.
void ThemeLookupPerFile(benchmark::State& state) {
    const QMimeDatabase types;
    for (auto _ : state)
        for (int i = 0; i < kDrawn; ++i) {
            const QMimeType type = types.mimeTypeForFile(QString::fromStdString("/data/" + DrawnName(i)), QMimeDatabase::MatchExtension);
            benchmark::DoNotOptimize(QIcon::fromTheme(type.iconName()).pixmap(32, 32));
        }
    state.SetItemsProcessed(state.iterations() * kDrawn);
}

}  // namespace

BENCHMARK(LocalListing)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveListing)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReaddirAndStat)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadDetailsOfDrawnFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(ThemeLookupPerFile)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    CoreTest::IsolateProcessRegistryInTemp();
    Core::IObjectRegistry::GetInstance()->SetString("closing", "1");
    Core::SetLogDir(Scratch().Path().c_str());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    // A desktop's theme, so that a lookup loads what a desktop would.
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName("Adwaita");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
