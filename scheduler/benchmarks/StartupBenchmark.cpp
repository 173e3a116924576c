// Start-up of the scheduler on a folder of 1000 job files with one daily
// schedule each, until every schedule is active (its launcher waiting),
// against only reading the same files. The ratio of the two is the cost of
// activation: threads, lines and the status file.
#include "JobParser.h"
#include "ScheduleOutput.h"
#include "Schedule_Manager.h"
#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Runs two benchmarks over one shared folder of generated job files. The first activates the
// singleton manager, counts launcher lines at the output sink until there are as many as files,
// then shuts the manager down outside the timing so that the next iteration starts afresh. The
// second parses the same files on its own thread without the manager. Both add a counter of
// processor time per iteration.
constexpr int kJobFiles = 1000;
std::atomic<int> launchersStarted{0};

// Lines arrive from the launcher threads, hence the atomic counter. The length test keeps memcmp
// inside short lines; sizeof counts the terminating zero, so the prefix compared is 18 - 1 = 17
// characters.
void CountLaunchers(const char* text, size_t length) {
    static const char kStarted[] = "Next Schedule in ";
    if (length >= sizeof kStarted - 1 && std::memcmp(text, kStarted, sizeof kStarted - 1) == 0) ++launchersStarted;
}

// A job folder of kJobFiles saved jobs, each with one daily schedule.
class JobFolder {
public:
    JobFolder() {
        for (int i = 0; i < kJobFiles; ++i) {
            const std::string name = "job" + std::to_string(i);
            const std::string text =
                "<node name=\"" + name + "\">\r\n  <node name=\"Schedule\">\r\n    <node name=\"001\">\r\n"
                "      <node name=\"Args\" value=\"" + name + ".xml -r001\"/>\r\n"
                "      <node name=\"BeginDate\" value=\"2000-01-01\"/>\r\n"
                "      <node name=\"EndDate\" value=\"2100-01-01\"/>\r\n"
                "      <node name=\"StartTime\" value=\"03:00:00\"/>\r\n"
                "      <node name=\"Type\" value=\"Daily\"/>\r\n"
                "      <node name=\"Weekdays\" value=\"1\"/>\r\n"
                "      <node name=\"Weekends\" value=\"1\"/>\r\n"
                "    </node>\r\n  </node>\r\n  <node name=\"Settings\">\r\n"
                "    <node name=\"Backup\">\r\n      <node name=\"BackupType\" value=\"Normal\"/>\r\n    </node>\r\n"
                "  </node>\r\n  <node name=\"Sources\">\r\n    <node name=\"include\"/>\r\n  </node>\r\n</node>\r\n";
            const std::string path = Path(i);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            // A short write aborts too: a missing or cut-off job would start no launcher, and the
            // start-up benchmark would wait for it forever.
            if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
            ::close(fd);
        }
    }
    std::string Path(int i) const { return folder / ("job" + std::to_string(i) + ".xml"); }
    const std::string& Folder() const { return folder.Path(); }

private:
    CoreTest::TempFolder folder;
};

// Processor time of every thread of the process, in milliseconds: on a busy
// machine steadier than the wall clock.
double ProcessCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // For example, 2 s and 500000 ns give 2000.5 ms.
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

JobFolder& Jobs() {
    static JobFolder jobs;
    return jobs;
}

void BM_StartUpUntilAllActive(benchmark::State& state) {
    // Must be set before activate, or the launcher lines go uncounted and the wait below never
    // ends.
    ScheduleOutput::SetSink(CountLaunchers);
    CoreTest::TempFolder scratch;
    Schedule_Manager* manager = Schedule_Manager::instance();
    manager->monitor_path(Jobs().Folder().c_str());
    manager->status_file((scratch / "scheduler.status").c_str());
    double cpuMs = 0;
    for (auto _ : state) {
        // Reset before activate, as launchers may count while it is still returning.
        launchersStarted = 0;
        const double cpuStart = ProcessCpuMs();
        manager->activate();
        while (launchersStarted < kJobFiles) std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Read before shutdown, because PauseTiming stops only the benchmark's own timer, not this
        // sum.
        cpuMs += ProcessCpuMs() - cpuStart;
        state.PauseTiming();
        manager->shutdown();
        state.ResumeTiming();
    }
    state.counters["process_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
    ScheduleOutput::SetSink(nullptr);
}
// Real time, since the work happens on other threads while this one mostly sleeps.
BENCHMARK(BM_StartUpUntilAllActive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ReadWithoutActivating(benchmark::State& state) {
    JobFolder& jobs = Jobs();
    const double cpuStart = ProcessCpuMs();
    for (auto _ : state) {
        for (int i = 0; i < kJobFiles; ++i) {
            JobFileSchedules read;
            ReadJobFileSchedules(jobs.Path(i), read);
            benchmark::DoNotOptimize(read.accepted.size());
        }
    }
    // One difference over the whole loop suffices here, as no step is left untimed.
    state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpuStart) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadWithoutActivating)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
