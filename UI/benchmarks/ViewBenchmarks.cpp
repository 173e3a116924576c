// The costs that grow with the size of a tree: the sorted child list and
// the view handler's passes (the tree view's own are in TreeViewBenchmarks).
#include "Container/MListImplMultiset.h"
#include "MDomainObjectImplDefault.h"
#include "MTreeView.h"
#include "MViewHandlerImpl.h"
#include "Platform/System.h"
#include "Thread/MCriticalSection.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Item = Core::MReference<Core::IObject>;
using ItemList = Core::MReference<Core::IList<Item>>;

// A bare object that carries nothing but the name the list sorts and searches by.
class Named : public Core::IObject {
public:
    explicit Named(const char* name) { SetName(name); }
};

// The zero padding makes text order agree with number order: 42 gives "n0000042", which sorts
// before "n0000100".
std::string NameOf(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "n%07d", number);
    return text;
}

ItemList Filled(int count) {
    ItemList list(new MListImplMultiset<Item>);
    // The fixed seed gives every run the same names in the same order, so timings compare like
    // with like. Names can repeat among the draws.
    std::mt19937 random(4104);
    for (int i = 0; i < count; ++i) list->Add(Item(new Named(NameOf(static_cast<int>(random() % 1000000)).c_str())));
    return list;
}

void MultisetAdd(benchmark::State& state) {
    // The timing includes making the names and objects, and letting go of the finished list at the
    // end of each iteration.
    for (auto _ : state) benchmark::DoNotOptimize(Filled(static_cast<int>(state.range(0))));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MultisetAdd)->Arg(100000)->Unit(benchmark::kMillisecond);

void MultisetWalkByIndex(benchmark::State& state) {
    ItemList list = Filled(static_cast<int>(state.range(0)));
    // One iteration is a whole walk, and Count is asked again at every step, so its cost is
    // included.
    for (auto _ : state)
        for (int i = 0; i < list->Count(); ++i) benchmark::DoNotOptimize(list->Get(i));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MultisetWalkByIndex)->Arg(100000)->Unit(benchmark::kMillisecond);

void MultisetRandomIndex(benchmark::State& state) {
    ItemList list = Filled(static_cast<int>(state.range(0)));
    std::mt19937 random(7);
    // Unlike the walk, successive indexes are unrelated, so a shortcut from the previous position
    // gains little here.
    for (auto _ : state) benchmark::DoNotOptimize(list->Get(static_cast<int>(random() % state.range(0))));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MultisetRandomIndex)->Arg(100000);

void MultisetFindByName(benchmark::State& state) {
    ItemList list = Filled(static_cast<int>(state.range(0)));
    // A seed other than the one in Filled draws different names from the same million, so with
    // 100000 items only about one lookup in ten finds a match.
    std::mt19937 random(9);
    for (auto _ : state) benchmark::DoNotOptimize(list->Get(Core::MString(NameOf(static_cast<int>(random() % 1000000)).c_str())));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MultisetFindByName)->Arg(100000);

// Queueing from a node's Update and one full pass of 100 updates to a tree view.
void HandlerPass(benchmark::State& state) {
    QTreeWidget control;
    Core::MReference<MViewHandlerImpl> handler(new MViewHandlerImpl);
    Core::MReference<MTreeView> view(new MTreeView(&control));
    handler->AddView(view);
    NodeRef root(new MDomainObjectImplDefault("root", NodeRef()));
    handler->SetRoot(root);
    // Applies the new root before timing starts, so that the loop measures node updates alone.
    handler->DoUpdate();
    std::vector<NodeRef> nodes;
    // Exactly one batch of nodes, so a single DoUpdate can take all their notices and no backlog
    // grows between iterations.
    for (int i = 0; i < MViewHandlerImpl::kBatchLimit; ++i) nodes.emplace_back(new MDomainObjectImplDefault(NameOf(i).c_str(), root));
    for (auto _ : state) {
        for (const NodeRef& node : nodes) node->Update(NodeRef());
        handler->DoUpdate();
    }
    state.SetItemsProcessed(state.iterations() * MViewHandlerImpl::kBatchLimit);
    // The views let go of the tree before its nodes are deleted; the null root takes effect in the
    // views through the DoUpdate that follows.
    handler->SetRoot(NodeRef());
    handler->DoUpdate();
    root->UnloadChildren();
}
BENCHMARK(HandlerPass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Must name this thread before any view exists, since views may be changed on the main thread
    // only.
    Core::SetMainThread(Core::Platform::CurrentThreadId());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt reads the platform setting here, so it has to be set earlier, and widgets need the
    // application to exist before the benchmarks create them.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
