// The status page's two timers against the least work they could do:
// - a status tick (a fresh status file read, shown and deleted, the runner
//   looked for) against one /proc scan plus one status read;
// - a log tick (10 new lines of a 50,000-line log shown) against reading only
//   the bytes appended to the log.
// Each pair is timed in turns over the same files; the counter "ratio" is the
// page's time over the alternative's. The files are written outside the timing.
// The log tick also reports its reading part alone (the log's new lines found
// and taken apart, "read_ratio"), and what reading the whole log as lines
// would cost each tick instead ("whole_us").
#include "AcceptingJobsPage.h"
#include "IsolatedRegistry.h"
#include "JobNode.h"
#include "JobSideFiles.h"
#include "JobStatusForm.h"
#include "LogLine.h"
#include "LogTail.h"
#include "MJobStatusPage.h"
#include "PageCommands.h"
#include "ProcessList.h"
#include "TempFolder.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/FileIO.h"
#include "Platform/NamedLock.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "Thread/MCriticalSection.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

// The backup status page on screen for the job "Daily" while a process
// named cwjob runs and the job lock is held, as during a run.
struct World {
    // Folders and settings come first, since the form's constructor builds its log path from
    // config/log_dir. The job is made current only once the form exists, and the constructor then
    // waits for the page to take it.
    World() {
        std::filesystem::create_directories(folder.Path() + "/logs");
        std::filesystem::create_directories(folder.Path() + "/locks");
        std::filesystem::create_directories(folder.Path() + "/bin");
        ::setenv("CAIRNSTOW_LOCK_DIR", (folder.Path() + "/locks").c_str(), 1);
        Registry()->SetString("config/job_dir", folder.Path().c_str());
        Registry()->SetString("config/log_dir", (folder.Path() + "/logs").c_str());
        Registry()->SetString("config/process/run_as_system", "1");
        Registry()->Set("backup/jobs", Core::MReference<Core::IObject>(new AcceptingJobsPage));
        // The copy gives the process the name cwjob, which StatusTick looks for, and sleeping for
        // 3600 seconds keeps it there while the benchmarks run.
        std::filesystem::copy_file("/bin/sleep", folder.Path() + "/bin/cwjob");
        runner = Core::Platform::ChildProcess::Start({folder.Path() + "/bin/cwjob", "3600"});
        // A failure to get the lock is only noted here; StatusTick checks it and gives up with an
        // error.
        held = lock.TryAcquire();
        list = JobNodeRef(new JobNode("job list", NodeRef()));
        job = JobNodeRef(new JobNode("Daily", NodeRef(list)));
        tabs.resize(900, 600);
        form = new JobStatus::TJobStatus;
        tabs.addTab(form, "Run Backup");
        tabs.show();
        // tabs.show() has started this timer through showEvent, so the stop must follow it. The
        // benchmarks call the tick handlers themselves, and a tick of the timer's own could eat a
        // status file or log lines meant for a timed call.
        form->update->stop();
        form->poll_log->stop();
        Registry()->Set("backup/current_job", Core::MReference<Core::IObject>(job));
        // QTest::qWaitFor runs the event loop while it waits, for at most 5 seconds; bound records
        // whether the page took the job.
        bound = QTest::qWaitFor([&] { return form->Page()->currentJob.IsValid(); }, 5000);
    }
    ~World() {
        ::kill(runner.Pid(), SIGKILL);
        // Reaps the child. Without the kill before it this would block until the sleep ends, up to
        // an hour.
        runner.Wait();
    }
    std::string Side(const char* extension) const { return folder.Path() + "/Daily" + extension; }
    std::string Log() const { return folder.Path() + "/logs/cairnstow.log"; }

    // Members are destroyed in reverse order, so the folder, declared first, goes after the
    // widgets, the lock and the process.
    CoreTest::TempFolder folder;
    Core::Platform::ChildProcess runner;
    Core::Platform::NamedLock lock{"Global\\Cairnstow Job Process"};
    JobNodeRef list;
    JobNodeRef job;
    QTabWidget tabs;
    // addTab makes this a child of tabs, which deletes it.
    JobStatus::TJobStatus* form = nullptr;
    bool held = false;
    bool bound = false;
};

// The world goes before the application does: its widgets need it.
std::unique_ptr<World>& WorldSlot() {
    static std::unique_ptr<World> world;
    return world;
}

// Built on first use and shared by both benchmarks, so what one leaves in the form is still there
// when the other starts.
World& TheWorld() {
    if (WorldSlot() == nullptr) WorldSlot() = std::make_unique<World>();
    return *WorldSlot();
}

// The run appears to have started 95 seconds ago. Each file counts for 4096 bytes, and as the
// product is a double, 3 files are written as "12288.000000". The count rises each round, so the
// page has new texts to show.
std::string StatusRecord(int files) {
    std::string record;
    AddJobSideEntry(record, "CurrentTask", "Copying");
    AddJobSideEntry(record, "Progress", "40");
    AddJobSideEntry(record, "StartTick", std::to_string(Core::Platform::TickCount() - 95000));
    AddJobSideEntry(record, "TimeStamp", "50");
    AddJobSideEntry(record, "FilesRead", std::to_string(files));
    AddJobSideEntry(record, "BytesRead", std::to_string(files * 4096.0));
    AddJobSideEntry(record, "CurrentFile", "/home/ann/Documents/reports/file-" + std::to_string(files) + ".odt");
    return record;
}

double Seconds(Clock::duration time) { return std::chrono::duration<double>(time).count(); }

// Each iteration writes a status, times the alternative and then times the page. The order
// matters, because the page's tick deletes the file that both read. Writing the file counts for
// neither side.
void StatusTick(benchmark::State& state) {
    World& world = TheWorld();
    if (!world.held || !world.bound) state.SkipWithError("no job lock or no job bound");
    Clock::duration page{}, alternative{};
    int files = 0;
    for (auto _ : state) {
        WriteJobSideFile(world.Side(".status"), StatusRecord(++files));
        auto start = Clock::now();
        const bool running = Process::IsProcessRunning("cwjob");
        Core::StringList record;
        const bool read = ReadJobSideFile(world.Side(".status"), record);
        alternative += Clock::now() - start;
        benchmark::DoNotOptimize(running && read);

        start = Clock::now();
        world.form->updateTimer();
        const Clock::duration tick = Clock::now() - start;
        page += tick;
        state.SetIterationTime(Seconds(tick));
        // A tick that returned early leaves the file behind, and its time would say nothing about
        // the work to be measured.
        if (std::filesystem::exists(world.Side(".status"))) state.SkipWithError("the tick left the status");
    }
    state.counters["page_us"] = Seconds(page) * 1e6 / state.iterations();
    state.counters["alternative_us"] = Seconds(alternative) * 1e6 / state.iterations();
    state.counters["ratio"] = Seconds(page) / Seconds(alternative);
}
// With manual time the library takes what SetIterationTime was given instead of clocking the whole
// loop body, which also holds the file write and the alternative.
BENCHMARK(StatusTick)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// Mode "ab" keeps what is there and creates the file if it is missing, as it is when LogTick has
// just removed it.
void Append(const std::string& path, const std::string& text) {
    FILE* log = std::fopen(path.c_str(), "ab");
    std::fwrite(text.data(), 1, text.size(), log);
    std::fclose(log);
}

// Round 3 carries the numbers 30 to 39. All ten lines name Daily, the job followed, which is why
// LogTick expects exactly 10 rows.
std::string TenLines(int round) {
    std::string lines;
    for (int i = 0; i < 10; ++i)
        lines += "2026-12-15 10:00:00,Daily,BACKUP STATUS(" + std::to_string(round * 10 + i) +
                 "): 12345678,Copied /home/ann/Documents/reports/file-" + std::to_string(i) + ".odt\n";
    return lines;
}

void LogTick(benchmark::State& state) {
    World& world = TheWorld();
    std::filesystem::remove(world.Log());
    std::string old;
    // Every third line names Daily, which makes 16,667 of the 50,000; the others name Weekly.
    for (int i = 0; i < 50000; ++i)
        old += "2026-12-14 09:00:00," + std::string(i % 3 == 0 ? "Daily" : "Weekly") + ",BACKUP STATUS(100): line " +
               std::to_string(i) + " of an earlier run\n";
    Append(world.Log(), old);
    // The run is followed: the first look counts the lines there as old.
    world.form->activity = 6000;
    // The poll reads only while activity is above 0; otherwise it releases the log and stops its
    // timer. Polling does not lower activity, so setting it once serves all rounds.
    world.form->poll_logTimer();
    // Where the alternative starts reading: the end of the old log, moved on below by the bytes it
    // has read.
    off_t appendedFrom = static_cast<off_t>(std::filesystem::file_size(world.Log()));
    // A tail reader of its own, so that timing the reading part does not use up the lines the form
    // has yet to show.
    JobStatus::LogTail reader(world.Log());
    reader.Mark();
    Clock::duration page{}, alternative{}, reading{}, whole{};
    int round = 0;
    for (auto _ : state) {
        // Emptied outside the timing, so that the count of 10 checked below covers this round's
        // rows alone.
        world.form->logRows->Clear();
        Append(world.Log(), TenLines(++round));
        auto start = Clock::now();
        std::string appended;
        {
            // The inner block closes the descriptor before the clock is read, so opening, seeking,
            // reading and closing all count for the alternative.
            const Core::Platform::FileDescriptor log(::open(world.Log().c_str(), O_RDONLY | O_CLOEXEC));
            ::lseek(log.Get(), appendedFrom, SEEK_SET);
            Core::Platform::ReadAll(log.Get(), appended);
        }
        alternative += Clock::now() - start;
        appendedFrom += static_cast<off_t>(appended.size());
        benchmark::DoNotOptimize(appended.data());

        start = Clock::now();
        std::vector<std::string_view> lines;
        reader.NewLines(lines);
        JobStatus::LogRow row;
        int shown = 0;
        for (const std::string_view line : lines) shown += JobStatus::ShownLogRow(line, "backup", "Daily", row) ? 1 : 0;
        reading += Clock::now() - start;
        if (shown != 10) state.SkipWithError("the reader did not take 10 rows");

        start = Clock::now();
        world.form->poll_logTimer();
        const Clock::duration tick = Clock::now() - start;
        page += tick;
        state.SetIterationTime(Seconds(tick));
        if (world.form->logRows->rowCount() != 10) state.SkipWithError("the tick did not show 10 rows");

        // Reading the whole log is slow, so it is sampled in rounds 1, 31, 61 and so on, ten times
        // in 300 rounds.
        if (round % 30 == 1) {
            start = Clock::now();
            std::string all;
            const Core::Platform::FileDescriptor log(::open(world.Log().c_str(), O_RDONLY | O_CLOEXEC));
            Core::Platform::ReadAll(log.Get(), all);
            benchmark::DoNotOptimize(Core::StringList::FromText(all).Count());
            whole += Clock::now() - start;
        }
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["page_us"] = Seconds(page) * 1e6 / ticks;
    state.counters["alternative_us"] = Seconds(alternative) * 1e6 / ticks;
    state.counters["read_us"] = Seconds(reading) * 1e6 / ticks;
    state.counters["whole_us"] = Seconds(whole) * 1e6 / ((ticks + 29) / 30);
    state.counters["ratio"] = Seconds(page) / Seconds(alternative);
    state.counters["read_ratio"] = Seconds(reading) / Seconds(alternative);
}
BENCHMARK(LogTick)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    Core::SetMainThread(Core::Platform::CurrentThreadId());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Done before the application and the benchmarks start, so that no setting written by World
    // reaches a registry in normal use.
    CoreTest::IsolateProcessRegistryInTemp();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The slot is static and would otherwise be destroyed only after main has returned, when
    // application is already gone.
    WorldSlot().reset();
    return 0;
}
