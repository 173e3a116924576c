// Trees of a few thousand nodes changed by worker threads while the main
// thread runs the page's passes: every pass keeps to its limits, and the
// views end in the state of the tree.
#include "MListView.h"
#include "MTreeView.h"
#include "MViewHandlerImpl.h"
#include "QtViewSupport.h"
#include "RecordingView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <thread>

using namespace ViewTest;

namespace {

// Two digits make the order of the names the order of the numbers: "leaf02" comes before "leaf10",
// while "leaf2" would follow it.
std::string Name(const char* stem, int number) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%02d", stem, number);
    return text;
}

// The domain tree as ShapeOf draws a tree control.
std::string DomainShape(const NodeRef& node) {
    std::string text(node->GetName().view());
    const int count = node->GetChildCount();
    if (count == 0) return text;
    text += "(";
    for (int i = 0; i < count; ++i) text.append(i > 0 ? "," : "").append(DomainShape(node->GetChild(i)));
    return text + ")";
}

// One worker's share: a folder of 25 subfolders of 30 leaves, then five
// subfolders deleted, the leaves of two renamed and one subfolder added.
void BuildAndChange(const NodeRef& root, int worker) {
    NodeRef folder = Make(Name("folder", worker).c_str(), root);
    folder->Update(NodeRef());
    std::vector<NodeRef> subfolders;
    for (int s = 0; s < 25; ++s) {
        NodeRef sub = Make(Name("sub", s).c_str(), folder);
        sub->Update(NodeRef());
        subfolders.push_back(sub);
        for (int l = 0; l < 30; ++l) Make(Name("leaf", l).c_str(), sub)->Update(NodeRef());
    }
    // Deletes sub00, sub05, sub10, sub15 and sub20, so the two subfolders renamed next still
    // exist.
    for (int s = 0; s < 25; s += 5) subfolders[static_cast<size_t>(s)]->Delete();
    for (int s : {1, 2}) {
        NodeRef sub = subfolders[static_cast<size_t>(s)];
        // The added "r" leaves the order among the leaves as it was: "leaf01r" still precedes
        // "leaf02r".
        for (int l = 0; l < 30; ++l) sub->FindChild(Name("leaf", l).c_str())->Rename((Name("leaf", l) + "r").c_str());
    }
    // Sorts after the other subfolders, so it comes last in the folder.
    NodeRef late = Make("sub99", folder);
    late->Update(NodeRef());
    Make("leaf00", late)->Update(NodeRef());
}

}  // namespace

// Each worker makes 778 nodes: a folder, 25 subfolders, 750 leaves, and the late subfolder with
// its leaf. Deleting five subfolders with their leaves takes away 155, so 623 remain per worker.
TEST(ConcurrentTree, ViewsReachTheTreeStateWithinThePassLimits) {
    // The controls are declared before the views, so they are destroyed after them; the tree view
    // holds a plain pointer to its control.
    QTreeWidget treeControl;
    QTreeWidget listControl;
    listControl.setHeaderLabels({"Name"});
    Core::MReference<MViewHandlerImpl> handler(new MViewHandlerImpl);
    Core::MReference<MTreeView> tree(new MTreeView(&treeControl));
    Core::MReference<MListView> list(new MListView(&listControl));
    RecordingViewRef counter = NewRecordingView();
    handler->AddView(tree);
    handler->AddView(list);
    handler->AddView(counter);
    TestNodeRef root = Make("root");
    handler->SetRoot(root);
    // Applies the root before the workers start, so what they do reaches the views as queued
    // changes.
    handler->DoUpdate();

    auto pass = [&] {
        // Leaves just this pass in the trail, so the counts below can be held against the limit of
        // one pass.
        counter->trail.clear();
        handler->DoUpdate();
        int updates = 0;
        int removals = 0;
        for (const std::string& entry : counter->trail) {
            // rfind with position 0 tests the start of the entry, and the result adds 0 or 1.
            updates += entry.rfind("U:", 0) == 0;
            removals += entry.rfind("R:", 0) == 0;
        }
        EXPECT_LE(updates, MViewHandlerImpl::kBatchLimit);
        EXPECT_LE(removals, MViewHandlerImpl::kBatchLimit);
        EXPECT_EQ(counter->trail.back(), "E");
        return updates + removals;
    };

    // Set to the full count before any thread starts, so the loop below cannot take a late start
    // for the end.
    std::atomic<int> running{4};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            BuildAndChange(root, w);
            --running;
        });
    int passesWhileRunning = 0;
    while (running > 0) {
        pass();
        ++passesWhileRunning;
    }
    for (std::thread& worker : workers) worker.join();
    // The workers are done, so the queues can only run dry. The bound turns endless requeueing
    // into a failure instead of a hang.
    int passes = 0;
    while (pass() > 0) ASSERT_LT(++passes, 1000);

    EXPECT_GT(passesWhileRunning, 0);
    // Compares the whole tree at once, so a lost, doubled or misplaced item shows up.
    EXPECT_EQ(Shape(treeControl), DomainShape(root));
    EXPECT_NE(Shape(treeControl).find("leaf29r"), std::string::npos);
    EXPECT_EQ(Shape(treeControl).find("sub05"), std::string::npos);
    std::set<std::string> rows;
    for (int i = 0; i < listControl.topLevelItemCount(); ++i) rows.insert(listControl.topLevelItem(i)->text(0).toStdString());
    // The list holds the root's direct children alone, one folder per worker and nothing from
    // deeper levels.
    EXPECT_EQ(rows, (std::set<std::string>{"folder00", "folder01", "folder02", "folder03"}));
}
