// The packed size as a share of the input, in a benchmark's label rather
// than a counter: the CSV reporters take their columns from the first
// benchmark's counters and abort on a counter that one lacks.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>

inline void SetRatioLabel(benchmark::State& state, double ratio) {
    char label[32];
    std::snprintf(label, sizeof label, "ratio %.4f", ratio);
    state.SetLabel(label);
}
