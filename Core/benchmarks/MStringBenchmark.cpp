// String traffic: copies (reference counting only), temporaries (pool
// allocation and release) and appends, on one thread and on eight.
#include "String/MString.h"

#include <benchmark/benchmark.h>

using Core::MString;

namespace {

const MString& SharedText() {
    static const MString* text = new MString("a text that every thread copies");
    return *text;
}

// Every thread copies the same value: all counts land on one row.
void BM_MStringCopyShared(benchmark::State& state) {
    const MString& shared = SharedText();
    for (auto _ : state) {
        MString copy(shared);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MStringCopyShared)->Threads(1)->Threads(8)->UseRealTime();

// Each thread copies a value of its own.
void BM_MStringCopyOwn(benchmark::State& state) {
    const MString own("a text of this thread only");
    for (auto _ : state) {
        MString copy(own);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MStringCopyOwn)->Threads(1)->Threads(8)->UseRealTime();

// A temporary made from a C string and destroyed: a block from the pool and
// back to its idle stack.
void BM_MStringTemporary(benchmark::State& state) {
    for (auto _ : state) {
        MString temporary("temporary text");
        benchmark::DoNotOptimize(temporary);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MStringTemporary)->Threads(1)->Threads(8)->UseRealTime();

// A substring and its comparison, as parsers do.
void BM_MStringSubStringCompare(benchmark::State& state) {
    const MString line("key=value");
    const MString key("key");
    for (auto _ : state) benchmark::DoNotOptimize(line.Left(MString("=")) == key);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MStringSubStringCompare)->Threads(1)->Threads(8)->UseRealTime();

// Building a 1000-byte text one character at a time.
void BM_MStringAppendChars(benchmark::State& state) {
    for (auto _ : state) {
        MString text;
        for (int i = 0; i < 1000; ++i) text += 'x';
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MStringAppendChars)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
