// The default node: construction, children, observers and notices.
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

std::string NameOf(const NodeRef& node) { return std::string(node->GetName().view()); }

}  // namespace

TEST(DomainObject, ANodeAttachesToItsParentInNameOrder) {
    TestNodeRef root = Make("root");
    Make("b", root);
    Make("a", root);
    Make("c", root);
    // The nodes were made in the order b, a, c, yet the list reads a,b,c: a child's place comes
    // from its name and not from when it was made.
    EXPECT_EQ(Names(root->GetChildren()), "a,b,c");
    EXPECT_FALSE(root->GetParent().IsValid());
    EXPECT_TRUE(root->GetChild(0)->GetParent() == NodeRef(root));
    EXPECT_EQ(root->GetChildCount(), 3);

    // A refused name leaves no half-made child behind, so the count below is still 3.
    EXPECT_TRUE(Holds(FailureText([&] { Make("", root); }), "54074845,name is empty[MTID:"));
    EXPECT_EQ(root->GetChildCount(), 3);
}

TEST(DomainObject, ANodeWithoutChildrenGivesAnEmptyLiveList) {
    TestNodeRef node = Make("leaf");
    EXPECT_FALSE(node->HasChildren());
    EXPECT_EQ(node->GetChildCount(), 0);
    NodeListRef children = node->GetChildren();
    // The check is fatal because the next line goes through the handle; a leaf answers with an
    // empty list, not with a null one.
    ASSERT_TRUE(children.IsValid());
    EXPECT_EQ(children->Count(), 0);
    Make("x", node);
    EXPECT_EQ(children->Count(), 1);  // the live list, not a copy
    EXPECT_TRUE(Holds(FailureText([&] { Make("empty")->GetChild(0); }), "20844016,No children[MTID:"));
    // With one child, 0 is the sole valid index and 1 is the first beyond it. A node without
    // children fails with an error of its own, as in the check above.
    EXPECT_TRUE(Holds(FailureText([&] { node->GetChild(1); }), "53019088,Out of range[MTID:"));
    // Built directly from MDomainObjectImplDefault, so the AddNode reached is that class's own,
    // which raises instead of creating nodes.
    NodeRef plain(new MDomainObjectImplDefault("plain", NodeRef()));
    EXPECT_TRUE(Holds(FailureText([&] { plain->AddNode("a/b", "v"); }), "47471366,AddNode not implemented"));
}

TEST(DomainObject, AddChildAndRemoveChildCheckTheirArguments) {
    TestNodeRef parent = Make("parent");
    EXPECT_TRUE(Holds(FailureText([&] { parent->AddChild(NodeRef()); }), "54779326,Child is NULL,parent[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { parent->AddChild(parent); }), "24816000,Child equals parent[MTID:"));
    TestNodeRef stranger = Make("stranger");
    EXPECT_NO_THROW(parent->RemoveChild(stranger));  // no child list yet
    TestNodeRef child = Make("child", parent);
    // The constructor has already attached the child, so this call enters it a second time. The
    // list accepts duplicates, and RemoveChild below takes out one entry per call.
    parent->AddChild(child);
    EXPECT_EQ(Names(parent->GetChildren()), "child,child");
    EXPECT_TRUE(Holds(FailureText([&] { parent->RemoveChild(stranger); }), "Item not found"));
    parent->RemoveChild(child);
    EXPECT_EQ(Names(parent->GetChildren()), "child");
}

// Children of one name are found as long as any of them is left, whatever
// order they came and went in.
TEST(DomainObject, AChildIsFoundWhileANamesakeIsRemoved) {
    TestNodeRef parent = Make("parent");
    TestNodeRef first = Make("twin", parent);
    TestNodeRef second = Make("twin", parent);
    EXPECT_TRUE(parent->FindChild("twin") == NodeRef(first));
    // This removes the very node the lookup has just returned. The name must stay known for the
    // other twin, or FindChild would miss a child that is still in the list.
    parent->RemoveChild(first);
    EXPECT_TRUE(parent->FindChild("twin") == NodeRef(second));
    TestNodeRef other = Make("other", parent);
    // The third node gets the shared name by renaming, after the others were made. Once second is
    // deleted it is the last one left, so the lookup has to reach it.
    other->Rename("twin");
    second->Delete();
    EXPECT_TRUE(parent->FindChild("twin") == NodeRef(other));
}

TEST(DomainObject, ObserversAreCheckedCountedAndRemovedOneAtATime) {
    std::vector<std::string> trail;
    TestNodeRef node = Make("node");
    EXPECT_TRUE(Holds(FailureText([&] { node->AddObserver(ObserverRef()); }), "68451473,Observer is NULL,node[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { node->AddObserver(node); }), "62198851,Observer equals observable[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { node->RemoveObserver(ObserverRef()); }), "53289269,observer is null[MTID:"));
    auto twice = Recorder("t", &trail);
    node->RemoveObserver(twice);  // never added: nothing happens
    EXPECT_FALSE(node->HasObservers());
    node->AddObserver(twice);
    node->AddObserver(twice);
    node->Update(NodeRef());
    // An entry is the recorder's label, U for an update or R for a removal, then a colon and the
    // name of the node concerned. Two registrations of one observer give two entries.
    EXPECT_EQ(trail, (std::vector<std::string>{"tU:node", "tU:node"}));
    node->RemoveObserver(twice);
    trail.clear();
    node->Update(NodeRef());
    EXPECT_EQ(trail, (std::vector<std::string>{"tU:node"}));
    EXPECT_EQ(node->GetObservers()->Count(), 1);
}

TEST(DomainObject, NoticesClimbToTheRootBeforeAnyObserverHears) {
    std::vector<std::string> trail;
    TestNodeRef root = Make("root");
    TestNodeRef a = Make("a", root);
    TestNodeRef b = Make("b", a);
    TestNodeRef c = Make("c", b);
    root->AddObserver(Recorder("root", &trail));
    a->AddObserver(Recorder("a", &trail));
    c->AddObserver(Recorder("c", &trail));
    c->Update(NodeRef());
    // The notice starts at c and passes through b, which has no observer. The observers then hear
    // it from the top down: root, a, c.
    EXPECT_EQ(trail, (std::vector<std::string>{"rootU:c", "aU:c", "cU:c"}));
    trail.clear();
    b->Remove(c);
    // This notice starts at b, the node Remove is called on, so c's own observer hears nothing of
    // it.
    EXPECT_EQ(trail, (std::vector<std::string>{"rootR:c", "aR:c"}));
}

TEST(DomainObject, AnObserverLeavingOrJoiningDuringANoticeMissesNobody) {
    std::vector<std::string> trail;
    TestNodeRef node = Make("node");
    auto leaver = Recorder("1", &trail);
    auto second = Recorder("2", &trail);
    auto late = Recorder("3", &trail);
    // Leaving moves the later observers one place forward, so a loop that just counted up would
    // step over the second one.
    leaver->during = [&] { node->RemoveObserver(leaver); };
    // An observer that joins during the round still hears the current notice. The Contains test
    // keeps it from being added twice.
    second->during = [&] {
        if (!node->GetObservers()->Contains(late)) node->AddObserver(late);
    };
    node->AddObserver(leaver);
    node->AddObserver(second);
    node->Update(NodeRef());
    EXPECT_EQ(trail, (std::vector<std::string>{"1U:node", "2U:node", "3U:node"}));
}

TEST(DomainObject, AFailingObserverEndsUpdateQuietlyButFailsRemove) {
    std::vector<std::string> trail;
    TestNodeRef node = Make("node");
    auto failing = Recorder("f", &trail);
    failing->fail = true;
    node->AddObserver(failing);
    node->AddObserver(Recorder("after", &trail));
    EXPECT_NO_THROW(node->Update(NodeRef()));
    // The failing observer stands first, so the missing "after" entry shows that the round ends at
    // the exception, although Update hides it from the caller. Remove ends its round the same way
    // but passes the exception on.
    EXPECT_EQ(trail, (std::vector<std::string>{"fU:node"}));
    trail.clear();
    EXPECT_TRUE(Holds(FailureText([&] { node->Remove(NodeRef()); }), "11111111,observer failed"));
    EXPECT_EQ(trail, (std::vector<std::string>{"fR:node"}));
}

TEST(DomainObject, UnloadChildrenDeletesThemAndDropsTheEmptyList) {
    std::vector<std::string> trail;
    TestNodeRef node = Make("node");
    TestNodeRef a = Make("a", node);
    Make("a1", a);
    Make("b", node);
    node->AddObserver(Recorder("n", &trail));
    NodeListRef old = node->GetChildren();
    node->UnloadChildren();
    // The observer sits on the parent node, yet it also hears of the grandchild a1, and children
    // go before their parent: a1, a, b.
    EXPECT_EQ(trail, (std::vector<std::string>{"nR:a1", "nR:a", "nR:b"}));
    EXPECT_FALSE(node->HasChildren());
    EXPECT_FALSE(a->IsValid());
    NodeListRef fresh = node->GetChildren();
    // After unloading, the node works with a new list object. A list fetched earlier is cut off:
    // adding c leaves old at 0 and brings fresh to 1.
    EXPECT_FALSE(fresh.GetReference() == old.GetReference());
    Make("c", node);
    EXPECT_EQ(old->Count(), 0);
    EXPECT_EQ(fresh->Count(), 1);
}

TEST(DomainObject, DestroyingANodeSendsNoNotice) {
    std::vector<std::string> trail;
    TestNodeRef root = Make("root");
    root->AddObserver(Recorder("r", &trail));
    {
        TestNodeRef child = Make("child", root);
        // The parent's list holds a reference too. Taking the child out first means that the end
        // of the block drops the last one and destroys the node while the observer is still
        // listening.
        root->RemoveChild(child);
    }
    EXPECT_TRUE(trail.empty());
    EXPECT_TRUE(root->IsValid());
    EXPECT_EQ(NameOf(root), "root");
}
