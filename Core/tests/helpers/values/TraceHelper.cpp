// A program for the trace and error-simulation tests, which need a fresh
// process: the trace mode is read once at load from marker files beside the
// program, and simulation, once on, stays on.
//
//   cwtracetest trace <log dir> <hold ms> [<text> <number>]...
//       Sets the log folder, records the trace points, prints
//       "threads=<count>" and waits hold ms before it exits.
//   cwtracetest sim <filter code|none> <percent> <draw code> <draws>
//       Unless "none", calls SimulateError(filter, percent); then prints one
//       "1" or "0" per SimErr(draw code).
#include "Object/Exception.h"
#include "Object/Trace.h"
#include "Platform/System.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int ThreadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

int Trace(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) return 2;
    Core::SetLogDir(argv[2]);
    const int holdMs = std::atoi(argv[3]);
    for (int i = 4; i + 1 < argc; i += 2) Core::LineTrace(argv[i], std::atoi(argv[i + 1]));
    std::printf("threads=%d\n", ThreadCount());
    std::fflush(stdout);
    Core::Platform::SleepMs(static_cast<uint32_t>(holdMs));
    return 0;
}

// The first draw seeds itself from the tick count modulo 2^28 - 1; a seed that
// is a multiple of 165 reaches the state 0 within one period, which seeds the
// draw again. Starting at a tick well away from such seeds keeps the sequence
// of draws one clean period after another.
void WaitForCleanSeed() {
    for (;;) {
        const uint32_t seed = Core::Platform::TickCount() % 268435455u;
        if (seed % 165 >= 1 && seed % 165 <= 100) return;
        Core::Platform::SleepMs(1);
    }
}

int Simulate(int argc, char** argv) {
    if (argc != 6) return 2;
    const int drawCode = std::atoi(argv[4]);
    const int draws = std::atoi(argv[5]);
    if (std::strcmp(argv[2], "none") != 0) {
        WaitForCleanSeed();
        Core::SimulateError(std::atoi(argv[2]), std::strtof(argv[3], nullptr));
    }
    std::string results;
    for (int i = 0; i < draws; ++i) results += Core::SimErr(drawCode) ? '1' : '0';
    std::fwrite(results.data(), 1, results.size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "trace") == 0) return Trace(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "sim") == 0) return Simulate(argc, argv);
    return 2;
}
