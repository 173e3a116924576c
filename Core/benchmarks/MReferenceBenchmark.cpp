// Handle traffic: copying and releasing handles, on one thread and on
// several at once.
#include "Object/MReference.h"

#include <benchmark/benchmark.h>

namespace {

class Plain : public Core::IObject {};

// One object that every thread copies: all threads change one count.
Core::MReference<Core::IObject>& SharedObject() {
    static auto* shared = new Core::MReference<Core::IObject>(new Plain);
    return *shared;
}

void BM_CopyAndReleaseSharedHandle(benchmark::State& state) {
    const Core::MReference<Core::IObject>& shared = SharedObject();
    for (auto _ : state) {
        Core::MReference<Core::IObject> copy(shared);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyAndReleaseSharedHandle)->Threads(1)->Threads(8)->UseRealTime();

// Each thread its own object: counts in different rows.
void BM_CopyAndReleaseOwnHandle(benchmark::State& state) {
    const Core::MReference<Core::IObject> own(new Plain);
    for (auto _ : state) {
        Core::MReference<Core::IObject> copy(own);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyAndReleaseOwnHandle)->Threads(1)->Threads(8)->UseRealTime();

// Dereferencing: a table lookup and a type check every time.
void BM_DereferenceHandle(benchmark::State& state) {
    const Core::MReference<Plain> own(new Plain);
    for (auto _ : state) benchmark::DoNotOptimize(own->GetId32());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DereferenceHandle)->Threads(1)->Threads(8)->UseRealTime();

// Making an object and dropping its only handle: allocator, registration
// and release.
void BM_CreateAndReleaseObject(benchmark::State& state) {
    for (auto _ : state) {
        Core::MReference<Core::IObject> object(new Plain);
        benchmark::DoNotOptimize(object);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateAndReleaseObject)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
