// The trace mode and its dump thread, and the error-simulation draw. All state
// lives in storage that is never freed, so that the dump thread and late
// callers never meet destroyed objects during exit.
#include "Object/Trace.h"

#include "Object/Exception.h"
#include "Platform/System.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace Core {

namespace {

enum class TraceMode { Off, Console, ErrorLog };

// The latest trace point; the dump thread reads it while others replace it.
struct TracePoint {
    std::mutex mutex;
    std::string text;
    int number = 0;
};

TracePoint& LatestPoint() {
    static auto* point = new TracePoint;
    return *point;
}

// Whether the marker file is there. Runs while the library loads, so it
// leaves errno as it found it: error texts read errno.
bool MarkerExists(const char* name) {
    const int saved = errno;
    const std::string path = Platform::ExecutableFolder() + name;
    const bool exists = ::access(path.c_str(), F_OK) == 0;
    errno = saved;
    return exists;
}

void WriteToStandardError(const std::string& line) {
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a failed write only loses the line
        done += static_cast<size_t>(n);
    }
}

// Writes the latest trace point once a second until the process ends.
[[noreturn]] void DumpLoop() {
    TracePoint& point = LatestPoint();
    for (;;) {
        std::string line;
        {
            std::lock_guard lock(point.mutex);
            line = point.text + "\t" + std::to_string(point.number) + "\r\n";
        }
        WriteToStandardError(line);
        Platform::SleepMs(1000);
    }
}

// Chosen once at load; mode 1 starts the dump thread at once.
TraceMode ChooseTraceMode() {
    if (MarkerExists("trace1.dat")) {
        LatestPoint();
        std::thread(DumpLoop).detach();
        return TraceMode::Console;
    }
    return MarkerExists("trace2.dat") ? TraceMode::ErrorLog : TraceMode::Off;
}

const TraceMode kTraceMode = ChooseTraceMode();

// Trace points of the busiest core classes stay out of the log.
bool IsQuietText(std::string_view text) {
    constexpr std::string_view kQuiet[] = {"MString", "MReference", "MCriticalSection", "MPathString", "MListImpl"};
    return std::any_of(std::begin(kQuiet), std::end(kQuiet),
                       [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

// The simulation state, shared by every thread.
struct Simulation {
    std::atomic<bool> enabled{false};
    std::atomic<int> filterCode{0};
    std::atomic<int> rate{0};
    std::atomic<int> drawState{0};
};

Simulation& TheSimulation() {
    static auto* simulation = new Simulation;
    return *simulation;
}

constexpr int kDrawModulus = 1048575;  // 2^20 - 1
constexpr int kDrawStep = 4849845;
constexpr uint32_t kSeedModulus = 268435455;  // 2^28 - 1

}  // namespace

void LineTrace(const char* text, int number) {
    const std::string_view point = text ? text : "";
    switch (kTraceMode) {
    case TraceMode::Console: {
        TracePoint& latest = LatestPoint();
        std::lock_guard lock(latest.mutex);
        latest.text = point;
        latest.number = number;
        break;
    }
    case TraceMode::ErrorLog:
        if (!IsQuietText(point)) LogException((std::string(point) + "\t" + std::to_string(number)).c_str());
        break;
    case TraceMode::Off:
        break;
    }
}

void SimulateError(int code, float percent) {
    Simulation& simulation = TheSimulation();
    simulation.filterCode = code;
    // Rounded to single precision first, then truncated (50 % gives 524287).
    // Beyond 0..100 % the draws behave as at the nearest end, so the threshold
    // is kept there instead of converting an out-of-range value.
    const float threshold = static_cast<float>(percent * 1048575.0 * 0.01);
    simulation.rate = std::isnan(threshold) ? 0 : static_cast<int>(std::clamp(threshold, 0.0f, 1048575.0f));
    simulation.enabled = true;
}

bool SimErr(int code) {
    Simulation& simulation = TheSimulation();
    if (!simulation.enabled) return false;
    int state = simulation.drawState.load();
    int next = 0;
    do {
        const int64_t current = state != 0 ? state : static_cast<int64_t>(Platform::TickCount() % kSeedModulus);
        next = static_cast<int>((current + kDrawStep) % kDrawModulus);
    } while (!simulation.drawState.compare_exchange_weak(state, next));
    const int filter = simulation.filterCode;
    return next < simulation.rate && (filter == 0 || filter == code);
}

}  // namespace Core
