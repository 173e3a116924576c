// The base of every view: child views, filters, refresh, selection, threads.
#include "RecordingView.h"

#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

using Trail = std::vector<std::string>;

// A view that keeps the base's GetSelected and Clear.
class BareView : public MViewImplDefault {};

}  // namespace

// The recording view writes down what reaches it, and the tests below compare that trail: "U:" for
// an update, "R:" for a removal, "S:" for a selection, "root:" for a new root and "C" for
// clearing. The list fetched before AddView counts the child afterwards, so it is the view's own
// list and not a snapshot.
TEST(ViewBase, ANewViewHasAnEmptyChildViewList) {
    RecordingViewRef view = NewRecordingView();
    ViewListRef views = view->GetViews();
    ASSERT_TRUE(views.IsValid());
    EXPECT_EQ(views->Count(), 0);
    EXPECT_FALSE(view->GetParent().IsValid());
    EXPECT_FALSE(view->GetRoot().IsValid());
    EXPECT_FALSE(view->GetCurrent().IsValid());
    RecordingViewRef child = NewRecordingView();
    view->AddView(child);
    EXPECT_TRUE(child->GetParent() == ViewRef(view));
    EXPECT_EQ(views->Count(), 1);
}

TEST(ViewBase, FiltersHideAnObjectHereButChildViewsStillHearIt) {
    RecordingViewRef view = NewRecordingView();
    RecordingViewRef child = NewRecordingView();
    view->AddView(child);
    // One refusal is enough to hide an object, and filters apply to removals as well as updates.
    // The child view has no filter and hears all three calls.
    view->AddFilter(Refusing("hidden"));
    view->AddFilter(Refusing("other"));
    view->Update(Make("hidden"));
    view->Remove(Make("other"));
    view->Update(Make("shown"));
    EXPECT_EQ(view->trail, (Trail{"U:shown"}));
    EXPECT_EQ(child->trail, (Trail{"U:hidden", "R:other", "U:shown"}));

    // Replaces both earlier filters, so "hidden" shows again.
    view->SetFilter(Refusing("shown"));  // one filter left
    view->trail.clear();
    view->Update(Make("hidden"));
    view->Update(Make("shown"));
    EXPECT_EQ(view->trail, (Trail{"U:hidden"}));

    view->SetFilter(FilterRef());  // only a null filter: everything shows
    view->trail.clear();
    view->Update(Make("shown"));
    EXPECT_EQ(view->trail, (Trail{"U:shown"}));
}

TEST(ViewBase, RefreshWalksTheLoadedTreeNodeBeforeChildrenThenAsksForMore) {
    TestNodeRef a = Make("A");
    TestNodeRef b = Make("B", a);
    Make("D", b);
    Make("E", b);
    Make("C", a);
    RecordingViewRef view = NewRecordingView();
    view->SetRoot(a);
    // Clearing comes before the walk, which goes down each branch first: B with D and E, then C.
    EXPECT_EQ(view->trail, (Trail{"root:A", "C", "U:A", "U:B", "U:D", "U:E", "U:C"}));
    EXPECT_EQ(a->Loads(), std::vector<bool>{true});
    // Only the root is asked to load; the walk takes the rest as it finds it.
    EXPECT_TRUE(b->Loads().empty());

    TestNodeRef lone = Make("lone");
    view->trail.clear();
    view->SetRoot(lone);
    EXPECT_EQ(view->trail, (Trail{"root:lone", "C", "U:lone"}));
    EXPECT_EQ(lone->Loads(), std::vector<bool>{true});
}

TEST(ViewBase, ANullRootIsRefusedAndTheOldRootStays) {
    RecordingViewRef view = NewRecordingView();
    TestNodeRef root = Make("root");
    view->SetRoot(root);
    const std::string text = FailureText([&] { view->SetRoot(NodeRef()); });
    // The check comes before the new root is stored, which is why the old one is still there.
    EXPECT_EQ(text.rfind("89956743,92849925,NULL root[MTID:", 0), 0u) << text;
    EXPECT_TRUE(view->GetRoot() == NodeRef(root));
}

TEST(ViewBase, SetCurrentRootsTheChildViewsAndSelects) {
    RecordingViewRef view = NewRecordingView();
    RecordingViewRef child = NewRecordingView();
    view->AddView(child);
    TestNodeRef object = Make("object");
    view->SetCurrent(object);
    EXPECT_EQ(view->trail, (Trail{"S:object"}));
    // A child view shows what is below the parent's current object, so it gets a whole new root,
    // while the view itself only selects.
    EXPECT_EQ(child->trail, (Trail{"root:object", "C", "U:object"}));
    // The recording view notes a selection without keeping it, so the test sets what GetSelected
    // is to return.
    view->selected = object;
    EXPECT_TRUE(view->GetCurrent() == NodeRef(object));
    const std::string text = FailureText([&] { view->SetCurrent(NodeRef()); });
    EXPECT_EQ(text.rfind("32916560,", 0), 0u) << text;
    EXPECT_TRUE(Holds(text, "NULL root"));
}

TEST(ViewBase, TheDefaultsOfSelectionAndClearingAreNotImplemented) {
    Core::MReference<BareView> view(new BareView);
    EXPECT_EQ(FailureText([&] { view->GetSelected(); }), "31735205,Not implemented");
    EXPECT_EQ(FailureText([&] { view->Clear(); }), "22700491,Not implemented");
    // Each caller puts its number in front of the text from below. GetCurrent thus fails through
    // GetSelected, and SetRoot through Refresh and then Clear, whose numbers can be read off the
    // other checks in these tests.
    EXPECT_TRUE(Holds(FailureText([&] { view->GetCurrent(); }), "42703796,31735205,Not implemented"));
    EXPECT_TRUE(Holds(FailureText([&] { view->SetRoot(Make("r")); }), "89956743,86019954,22700491,Not implemented"));
    // These defaults do nothing and accept null; a throw from one of them would fail the test.
    view->DoSelect(NodeRef());
    view->DoRemove(NodeRef());
    view->DoEndUpdate();
}

TEST(ViewBase, EveryCheckedOperationRefusesAWorkerAndChangesNothing) {
    RecordingViewRef view = NewRecordingView();
    TestNodeRef root = Make("root");
    view->SetRoot(root);
    view->trail.clear();
    RecordingViewRef child = NewRecordingView();
    const TestNodeRef other = Make("other");
    // The last call names the base class to get past the recording override, which would otherwise
    // answer in its place.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"46106601,27289386,", [&] { view->AddView(child); }},
        {"57822158,49848284,", [&] { view->GetViews(); }},
        {"89956743,24519631,", [&] { view->SetRoot(other); }},
        {"93614016,26822540,", [&] { view->Update(other); }},
        {"73337537,97574419,", [&] { view->Remove(other); }},
        {"36555377,", [&] { view->EndUpdate(); }},
        {"86019954,97940438,", [&] { view->Refresh(); }},
        {"48263476,", [&] { view->SetParent(child); }},
        {"32916560,54830401,", [&] { view->SetCurrent(other); }},
        {"86260638,", [&] { view->MViewImplDefault::DoUpdate(other); }},
    };
    for (const auto& [codes, call] : calls) {
        const std::string text = FailureOnWorker(call);
        EXPECT_EQ(text.rfind(codes + "Only main thread allowed", 0), 0u) << text;
        EXPECT_EQ(text.find(", "), std::string::npos) << text;  // no system text: no system call failed
    }
    // No "U:", "S:" or "C" follows: the other calls were refused before they reached an override.
    EXPECT_EQ(view->trail, (Trail{"root:other"}));  // the recording override runs before the base refuses
    EXPECT_TRUE(view->GetRoot() == NodeRef(root));
    EXPECT_FALSE(view->GetParent().IsValid());
    EXPECT_EQ(view->GetViews()->Count(), 0);
}
