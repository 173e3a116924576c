// What a folder of many files costs the tree view: every item made and
// placed among its siblings until all are in the control, a Refresh of the
// whole tree, and the passes of the view handler (100 updates each) until
// the last item shows. Beside them, a bare QTreeWidget filled in order with
// the same texts is the floor: the view cannot be cheaper than the control.
#include "MDomainObjectImplDefault.h"
#include "MTreeView.h"
#include "MViewHandlerImpl.h"

#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string FileName(int number) {
    char text[24];
    std::snprintf(text, sizeof text, "file%07d.txt", number);
    return text;
}

// A folder under a root and count file nodes in it, made in listing order
// (ascending, or descending for the worst order of arrival).
struct Folder {
    NodeRef root{new MDomainObjectImplDefault("root", NodeRef())};
    NodeRef folder{new MDomainObjectImplDefault("folder", root)};
    std::vector<NodeRef> files;

    Folder(int count, bool descending) {
        files.reserve(count);
        for (int i = 0; i < count; ++i)
            files.emplace_back(new MDomainObjectImplDefault(FileName(descending ? count - 1 - i : i).c_str(), folder));
    }
    ~Folder() { root->UnloadChildren(); }
};

std::vector<QString> FileNames(int count) {
    std::vector<QString> names;
    for (int i = 0; i < count; ++i) names.push_back(QString::fromStdString(FileName(i)));
    return names;
}

void FillBare(QTreeWidget& control, const std::vector<QString>& names) {
    auto* folder = new QTreeWidgetItem(QStringList{"folder"});
    control.addTopLevelItem(folder);
    folder->setExpanded(true);
    for (const QString& name : names) folder->addChild(new QTreeWidgetItem(QStringList{name}));
}

void BareTreeWidget(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<QString> names = FileNames(count);
    for (auto _ : state) {
        QTreeWidget control;
        FillBare(control, names);
        benchmark::DoNotOptimize(control.topLevelItem(0)->childCount());
        state.PauseTiming();
        control.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BareTreeWidget)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What a refresh is for the bare control: every item deleted and made again.
void BareTreeWidgetRefill(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<QString> names = FileNames(count);
    QTreeWidget control;
    FillBare(control, names);
    for (auto _ : state) {
        control.clear();
        FillBare(control, names);
        benchmark::DoNotOptimize(control.topLevelItem(0)->childCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BareTreeWidgetRefill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every file's update reaches the view, as an opened folder's children
// arrive, until all are in the control.
void TreeViewOpen(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool descending = state.range(1) != 0;
    Folder tree(count, descending);
    for (auto _ : state) {
        QTreeWidget control;
        Core::MReference<MTreeView> view(new MTreeView(&control));
        view->SetRoot(tree.root);
        view->Update(tree.folder);
        for (const NodeRef& file : tree.files) view->Update(file);
        if (control.topLevelItem(0)->child(0)->childCount() != count) state.SkipWithError("not all shown");
        state.PauseTiming();
        view->Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(TreeViewOpen)
    ->ArgsProduct({{10000, 100000}, {0}})
    ->Args({10000, 1})
    ->ArgNames({"files", "descending"})
    ->Unit(benchmark::kMillisecond);

void TreeViewRefresh(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Folder tree(count, false);
    QTreeWidget control;
    Core::MReference<MTreeView> view(new MTreeView(&control));
    view->SetRoot(tree.root);
    for (auto _ : state) {
        view->Refresh();
        if (control.topLevelItem(0)->child(0)->childCount() != count) state.SkipWithError("not all shown");
    }
    state.SetItemsProcessed(state.iterations() * count);
    view->Clear();
}
BENCHMARK(TreeViewRefresh)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The files' own notices queue in a view handler, which hands at most 100
// to the view per pass, as a dialog's 100 ms timer runs it. "passes" times
// the timer's period is how long a person waits for the last item.
void HandlerPassesUntilShown(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    int passes = 0;
    for (auto _ : state) {
        Folder tree(0, false);
        QTreeWidget control;
        Core::MReference<MViewHandlerImpl> handler(new MViewHandlerImpl);
        Core::MReference<MTreeView> view(new MTreeView(&control));
        handler->AddView(view);
        handler->SetRoot(tree.root);
        handler->DoUpdate();
        state.PauseTiming();
        for (int i = 0; i < count; ++i)
            tree.files.emplace_back(new MDomainObjectImplDefault(FileName(i).c_str(), tree.folder));
        state.ResumeTiming();
        for (const NodeRef& file : tree.files) file->Update(NodeRef());
        passes = 0;
        while (control.topLevelItem(0)->child(0)->childCount() < count) {
            handler->DoUpdate();
            ++passes;
        }
        state.PauseTiming();
        handler->SetRoot(NodeRef());
        handler->DoUpdate();
        state.ResumeTiming();
    }
    state.counters["passes"] = passes;
    state.counters["seconds_at_100ms"] = passes * 0.1;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(HandlerPassesUntilShown)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
