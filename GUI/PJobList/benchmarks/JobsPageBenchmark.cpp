// The jobs page's work on a job folder against the plain work beneath it:
//   - the first load of 1000 jobs against a loop of LoadJob over the same files;
//   - an idle look at the folder (nothing changed) against one listing with a
//     stat of every entry;
//   - a save of 100 changed jobs with "closing" at "1" against a loop of
//     SaveJobFile over the same jobs.
// Each pair runs over the same files; the ratios are the page's time over the
// plain one.
#include "IO/IFileSystem.h"
#include "IO/IFileSystemHandler.h"
#include "IsolatedRegistry.h"
#include "JobFile.h"
#include "JobNode.h"
#include "JobsForm.h"
#include "MJobsPage.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "TempFolder.h"
#include "Thread/MCriticalSection.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

// A job as users keep them: settings, two targets, a few sources, a schedule
// and the engine's records; about 40 nodes.
JobNodeRef SampleJob(const JobNodeRef& list, const std::string& name) {
    JobNodeRef job(new JobNode(name.c_str(), NodeRef(list)));
    const std::pair<const char*, const char*> nodes[] = {
        {"Settings/Backup/BackupType", "Incremental"},   {"Settings/Backup/VerifyType", "Quick"},
        {"Settings/Compression/CompressionLevel", "Normal"}, {"Settings/Security/SecurityLevel", "None"},
        {"Settings/Actions/ExecAfterBackup", ""},          {"Targets/001/Location", "file:///srv/backup"},
        {"Targets/001/File", "backup.cwa"},                {"Targets/001/Format", "cwa"},
        {"Targets/002/Location", "file:///media/disk"},    {"Targets/002/Format", "NATIVE"},
        {"Schedule/001/Type", "Daily"},                    {"Schedule/001/StartTime", "22:00:00"},
        {"Schedule/001/BeginDate", "2026-01-01"},          {"Schedule/001/EndDate", "2100-12-31"},
        {"Schedule/001/Args", "-r001"},                    {"LastRun", "2026-12-14 22:00:03"},
        {"Size", "1.4 GB"},                                {"Files", "12044"},
        {"Folders", "913"}};
    for (const auto& [path, value] : nodes) job->AddNode(Core::MPathString(path), value);
    for (const char* folder : {"home/ann/Documents", "home/ann/Pictures", "etc", "srv/www"})
        job->AddNode(Core::MPathString((std::string("Sources/include/") + folder).c_str()), "include");
    return job;
}

// A job folder of count sample jobs, "Job 0000.xml" on.
struct JobFolder {
    explicit JobFolder(int count) {
        JobNodeRef list(new JobNode("jobs", NodeRef()));
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Job %04d", i);
            names.push_back(name);
            SaveJobFile(SampleJob(list, name), Path(name).c_str());
        }
    }
    std::string Path(const std::string& name) const { return folder.Path() + "/" + name + ".xml"; }

    CoreTest::TempFolder folder;
    std::vector<std::string> names;
};

// The jobs page over folder, its views built.
std::unique_ptr<JobList::TJobs> PageOver(const JobFolder& jobs) {
    Registry()->SetString("config/job_dir", jobs.folder.Path().c_str());
    return std::make_unique<JobList::TJobs>();
}

void BM_PageFirstLoad1000(benchmark::State& state) {
    const JobFolder jobs(1000);
    for (auto _ : state) {
        state.PauseTiming();
        auto form = PageOver(jobs);
        state.ResumeTiming();
        form->Page()->FirstLoad();
        state.PauseTiming();
        benchmark::DoNotOptimize(form->Page()->jobList->GetChildCount());
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageFirstLoad1000)->Unit(benchmark::kMillisecond);

void BM_LoadJobLoop1000(benchmark::State& state) {
    const JobFolder jobs(1000);
    const auto files = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(jobs.folder.Path().c_str()));
    for (auto _ : state) {
        JobNodeRef list(new JobNode("job list", NodeRef()));
        for (const std::string& name : jobs.names) {
            const auto stream = files->OpenStream(Core::MPathString(jobs.Path(name).c_str()), "r");
            LoadJob(list, stream, name.c_str());
            stream->Close();
        }
        benchmark::DoNotOptimize(list->GetChildCount());
    }
}
BENCHMARK(BM_LoadJobLoop1000)->Unit(benchmark::kMillisecond);

void BM_PageIdlePoll1000(benchmark::State& state) {
    const JobFolder jobs(1000);
    auto form = PageOver(jobs);
    form->Page()->FirstLoad();
    for (auto _ : state) form->Page()->PollFolder();
}
BENCHMARK(BM_PageIdlePoll1000)->Unit(benchmark::kMicrosecond);

void BM_ListingWithStat1000(benchmark::State& state) {
    const JobFolder jobs(1000);
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& entry : std::filesystem::directory_iterator(jobs.folder.Path())) {
            struct stat info {};
            if (::stat(entry.path().c_str(), &info) == 0) sum += info.st_mtim.tv_nsec;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ListingWithStat1000)->Unit(benchmark::kMicrosecond);

// Every job gets a new backup type, so that each one is written.
void ChangeEvery(const JobNodeRef& list, int64_t round) {
    const Core::MString type(("Type " + std::to_string(round)).c_str());
    for (int i = 0; i < list->GetChildCount(); ++i)
        JobNodeRef(list->GetChild(i))->AddNode(Core::MPathString("Settings/Backup/BackupType"), type);
}

void BM_PageSave100(benchmark::State& state) {
    const JobFolder jobs(100);
    auto form = PageOver(jobs);
    const Core::MReference<JobList::MJobsPage> page = form->Page();
    page->FirstLoad();
    int64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ChangeEvery(page->jobList, ++round);
        state.ResumeTiming();
        page->Command("save");
    }
}
BENCHMARK(BM_PageSave100)->Unit(benchmark::kMillisecond);

void BM_SaveJobFileLoop100(benchmark::State& state) {
    const JobFolder jobs(100);
    JobNodeRef list(new JobNode("jobs", NodeRef()));
    for (const std::string& name : jobs.names) SampleJob(list, name);
    int64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ChangeEvery(list, ++round);
        state.ResumeTiming();
        for (int i = 0; i < list->GetChildCount(); ++i) {
            const JobNodeRef job(list->GetChild(i));
            SaveJobFile(job, jobs.Path(std::string(job->GetName().view())).c_str());
        }
    }
}
BENCHMARK(BM_SaveJobFileLoop100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    Core::SetMainThread(Core::Platform::CurrentThreadId());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    CoreTest::IsolateProcessRegistryInTemp();
    Registry()->SetString("closing", "1");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
