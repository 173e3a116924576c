// The view handler: queues across threads, batches, root changes, selection.
#include "MViewHandlerImpl.h"
#include "RecordingView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace ViewTest;

namespace {

using Trail = std::vector<std::string>;
using HandlerRef = Core::MReference<MViewHandlerImpl>;

// Each call makes a separate handler with its own queues, so one test can hold several that do not
// affect each other.
HandlerRef NewHandler() { return HandlerRef(new MViewHandlerImpl); }

// A handler with one recording view, rooted at root and settled.
struct Page {
    // The view is added before the root is set, and the pass that follows adopts the root and
    // settles the view. The trail is cleared last, so a test sees just the notices it causes
    // itself.
    explicit Page(NodeRef root) {
        handler->AddView(view);
        handler->SetRoot(root);
        handler->DoUpdate();
        view->trail.clear();
    }
    // Both members are initialised before the constructor body runs, so the body can use them at
    // once.
    HandlerRef handler = NewHandler();
    RecordingViewRef view = NewRecordingView();
};

}  // namespace

// 250 waiting updates need three passes, 100 + 100 + 50; a fourth pass finds nothing and still
// ends the view's trail with "E".
TEST(ViewHandler, DeliversAtMostOneHundredPerCallInTheOrderQueued) {
    TestNodeRef root = Make("root");
    Page page(root);
    std::vector<TestNodeRef> nodes;
    for (int i = 0; i < 250; ++i) nodes.push_back(Make(std::string("n").append(std::to_string(i)).c_str(), root));
    for (const TestNodeRef& node : nodes) node->Update(NodeRef());
    for (int expected : {100, 100, 50, 0}) {
        page.view->trail.clear();
        page.handler->DoUpdate();
        EXPECT_EQ(page.view->Updates(), expected);
        EXPECT_EQ(page.view->trail.back(), "E");
    }
    page.view->trail.clear();
    // Repeated updates of one object are not merged: five calls give five "U:n7". Within a pass
    // the updates go out before the removals, so "U:n3" comes ahead of "R:n3" although the removal
    // was queued first.
    for (int i = 0; i < 5; ++i) nodes[7]->Update(NodeRef());
    nodes[3]->Remove(NodeRef());
    nodes[3]->Update(NodeRef());
    page.handler->DoUpdate();
    EXPECT_EQ(page.view->trail, (Trail{"U:n7", "U:n7", "U:n7", "U:n7", "U:n7", "U:n3", "R:n3", "E"}));
}

TEST(ViewHandler, TheRootChangesAtTheNextPassOnly) {
    TestNodeRef first = Make("first");
    TestNodeRef second = Make("second");
    Page page(first);
    // The pass made by Page has already attached an observer to the root; the checks below follow
    // how that attachment moves with the root.
    EXPECT_TRUE(first->HasObservers());

    page.handler->SetRoot(first);  // the same root: nothing happens
    page.handler->DoUpdate();
    EXPECT_EQ(page.view->trail, (Trail{"E"}));

    TestNodeRef never = Make("never");
    // Two requests before one pass: the later one wins, and the node asked for in between is never
    // observed. Until the pass runs, GetRoot still answers with the old root.
    page.handler->SetRoot(never);
    page.handler->SetRoot(second);
    EXPECT_TRUE(page.handler->GetRoot() == NodeRef(first));
    page.view->trail.clear();
    page.handler->DoUpdate();
    EXPECT_TRUE(page.handler->GetRoot() == NodeRef(second));
    EXPECT_FALSE(never->HasObservers());
    EXPECT_FALSE(first->HasObservers());
    EXPECT_TRUE(second->HasObservers());
    // SetRoot refreshes the view, then the handler clears and refreshes every view.
    EXPECT_EQ(page.view->trail, (Trail{"root:second", "C", "U:second", "C", "C", "U:second", "E"}));

    // A null root is a valid request: the next pass detaches from the old root and clears the
    // view, with no update to follow.
    page.handler->SetRoot(NodeRef());
    page.view->trail.clear();
    page.handler->DoUpdate();
    EXPECT_FALSE(page.handler->GetRoot().IsValid());
    EXPECT_FALSE(second->HasObservers());
    EXPECT_EQ(page.view->trail, (Trail{"C", "E"}));
}

TEST(ViewHandler, QueuesWaitForViewsAndAnEmptyViewListDropsThem) {
    TestNodeRef root = Make("root");
    HandlerRef handler = NewHandler();
    handler->SetRoot(root);
    handler->DoUpdate();
    // With no view added yet, the pass takes nothing from the queue. All 150 updates are still
    // there when the view arrives, and its first pass gets the usual limit of 100.
    for (int i = 0; i < 150; ++i) handler->Update(root);
    handler->DoUpdate();
    RecordingViewRef view = NewRecordingView();
    handler->AddView(view);
    handler->DoUpdate();
    EXPECT_EQ(view->Updates(), 100);

    HandlerRef dropping = NewHandler();
    // The call matters here, not its result: from then on the handler has a view list with nothing
    // in it. A pass then uses up 100 of the 150 updates with nobody to receive them, which leaves
    // 50 for the views added later.
    dropping->GetViews();
    for (int i = 0; i < 150; ++i) dropping->Update(root);
    dropping->DoUpdate();
    dropping->AddView(NewRecordingView());
    RecordingViewRef late = NewRecordingView();
    dropping->AddView(late);
    dropping->DoUpdate();
    EXPECT_EQ(late->Updates(), 50);
}

// Removals overtake a long backlog of updates; an object deleted meanwhile
// must not come back when its late update is delivered.
TEST(ViewHandler, AnObjectDeletedBeforeItsUpdateArrivesIsNotShown) {
    TestNodeRef root = Make("root");
    Page page(root);
    // These 150 fill the first pass and half of the second, so the update of gone waits behind
    // them while its removal goes out. Two passes are run to reach the place where the late update
    // would have appeared.
    for (int i = 0; i < 150; ++i) root->Update(NodeRef());
    TestNodeRef gone = Make("gone", root);
    gone->Update(NodeRef());
    gone->Delete();
    page.handler->DoUpdate();
    page.handler->DoUpdate();
    EXPECT_EQ(std::count(page.view->trail.begin(), page.view->trail.end(), "U:gone"), 0);
    EXPECT_EQ(std::count(page.view->trail.begin(), page.view->trail.end(), "R:gone"), 1);
}

TEST(ViewHandler, RefusesNullsAndHasNoParentOrFilters) {
    HandlerRef handler = NewHandler();
    // The checked text starts at the comma, so the number in front of it may differ between the
    // calls.
    EXPECT_TRUE(Holds(FailureText([&] { handler->Update(NodeRef()); }), ",Source is NULL[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { handler->Remove(NodeRef()); }), ",Source is NULL[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { handler->AddView(ViewRef()); }), ",null view[MTID:"));
    RecordingViewRef view = NewRecordingView();
    handler->AddView(view);
    handler->DoUpdate();
    // The refused calls left nothing behind: the pass delivers no notice and just ends.
    EXPECT_EQ(view->trail, (Trail{"E"}));
    // None of these four calls may raise, and the parent passed in is not kept.
    handler->SetParent(view);
    handler->SetFilter(Refusing("x"));
    handler->AddFilter(Refusing("x"));
    handler->Clear();
    EXPECT_FALSE(handler->GetParent().IsValid());
    NodeListRef selected = handler->GetSelected();
    // With nothing selected the list is not empty: it holds one null entry, so a caller must test
    // the element and not the count.
    ASSERT_EQ(selected->Count(), 1);
    EXPECT_FALSE(selected->Get(0).IsValid());
}

TEST(ViewHandler, SetCurrentReachesEveryViewAtOnce) {
    TestNodeRef root = Make("root");
    Page page(root);
    RecordingViewRef second = NewRecordingView();
    page.handler->AddView(second);
    TestNodeRef object = Make("object", root);
    // No pass is run in this test: the selection goes straight to the views inside SetCurrent,
    // unlike updates and removals, which are queued. A null object is passed on too and clears the
    // current one.
    page.handler->SetCurrent(object);
    EXPECT_TRUE(page.handler->GetCurrent() == NodeRef(object));
    EXPECT_EQ(page.view->trail, (Trail{"S:object"}));
    EXPECT_EQ(second->trail, (Trail{"S:object"}));
    page.handler->SetCurrent(NodeRef());
    EXPECT_FALSE(page.handler->GetCurrent().IsValid());
    EXPECT_EQ(second->trail, (Trail{"S:object", "S:<null>"}));
}

TEST(ViewHandler, AFailingViewLosesTheObjectAndTheRestComeNextTime) {
    TestNodeRef root = Make("root");
    Page page(root);
    TestNodeRef bad = Make("bad", root);
    TestNodeRef good = Make("good", root);
    // The trail already holds "U:bad" when this hook raises, which is why the failed delivery
    // shows up in it.
    page.view->onUpdate = [](const NodeRef& object) {
        if (object->GetName() == Core::MString("bad")) Core::Raise(33333333, "view failed");
    };
    bad->Update(NodeRef());
    good->Update(NodeRef());
    // The exception leaves DoUpdate and cuts the pass short, so there is no "E". The object being
    // delivered is already off the queue and is not tried again; good is still waiting for the
    // next pass.
    EXPECT_TRUE(Holds(FailureText([&] { page.handler->DoUpdate(); }), "33333333,view failed"));
    EXPECT_EQ(page.view->trail, (Trail{"U:bad"}));
    page.handler->DoUpdate();
    EXPECT_EQ(page.view->trail, (Trail{"U:bad", "U:good", "E"}));
}

TEST(ViewHandler, APassOnAWorkerIsRefusedAndTakesNothing) {
    TestNodeRef root = Make("root");
    Page page(root);
    TestNodeRef next = Make("next");
    // A root change and an update are both pending before the worker calls, so a refused pass that
    // had taken either of them would be noticed below.
    page.handler->SetRoot(next);
    root->Update(NodeRef());
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { page.handler->DoUpdate(); }, [&] { page.handler->SetCurrent(root); },
             [&] { page.handler->AddView(NewRecordingView()); }, [&] { page.handler->Refresh(); }}) {
        EXPECT_TRUE(Holds(FailureOnWorker(call), ",Only main thread allowed[MTID:"));
    }
    EXPECT_TRUE(page.handler->GetRoot() == NodeRef(root));
    EXPECT_TRUE(root->HasObservers());
    EXPECT_EQ(page.handler->GetViews()->Count(), 1);
    EXPECT_TRUE(page.view->trail.empty());
    // Asking for the current root again cancels the pending change to next. The following pass
    // therefore delivers just the update that survived the refused calls, without clearing the
    // view.
    page.handler->SetRoot(root);
    page.handler->DoUpdate();
    EXPECT_EQ(page.view->trail, (Trail{"U:root", "E"}));
}

// A worker that changes the tree while the main thread is inside a pass
// queues its notice and goes on; it does not wait for the pass to end.
TEST(ViewHandler, WorkersDoNotWaitForThePass) {
    TestNodeRef root = Make("root");
    Page page(root);
    TestNodeRef first = Make("first", root);
    bool workerFinished = false;
    page.view->onUpdate = [&](const NodeRef& object) {
        // The hook also runs for the update of second; without this test that delivery would start
        // another worker and queue yet another node.
        if (!(object == NodeRef(first))) return;
        // The launch policy has to be given: a deferred task would not start by itself, and
        // wait_for would then never report ready.
        auto done = std::async(std::launch::async, [&] { Make("second", root)->Update(NodeRef()); });
        workerFinished = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    };
    first->Update(NodeRef());
    page.handler->DoUpdate();
    EXPECT_TRUE(workerFinished);
    // The notice queued by the worker during the pass is delivered by that same pass, ahead of its
    // closing "E".
    EXPECT_EQ(page.view->trail, (Trail{"U:first", "U:second", "E"}));
}
