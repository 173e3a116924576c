// The default node: paths, lookup, lazy loading along a path, rename, delete.
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace ViewTest;

namespace {

// A node of another class, for paths that keep to one kind.
class OtherNode : public TestNode {
public:
    using TestNode::TestNode;
};

// A loader that gives each node the children named in a table, once.
void LoadFromTable(TestNode& node, const std::map<std::string, std::vector<std::string>>& table) {
    // A node that has children is left as it is; without this test a second request would add the
    // names from the table again.
    if (node.HasChildren()) return;
    const auto found = table.find(std::string(node.GetName().view()));
    // A name missing from the table stands for a leaf, so nothing is added.
    if (found == table.end()) return;
    for (const std::string& name : found->second) {
        TestNodeRef child = Make(name.c_str(), NodeRef(node.GetReference()));
        // The child inherits the loader, so its own children are made when they are asked for and
        // the tree grows one level at a time.
        child->loader = node.loader;
    }
}

// The names of the nodes whose children were asked for, in order.
std::vector<std::string>* loadTrail = nullptr;

TestNodeRef LazyTree(const std::map<std::string, std::vector<std::string>>& table) {
    TestNodeRef root = Make("root");
    // The table is captured by value because the loader outlives the temporary map that the tests
    // pass in.
    root->loader = [table](TestNode& node, bool) {
        // The request is noted before LoadFromTable can return early, so asking for a loaded node
        // would show up as well. A test that sets loadTrail resets it while its vector still
        // exists.
        if (loadTrail) loadTrail->push_back(std::string(node.GetName().view()));
        LoadFromTable(node, table);
    };
    return root;
}

}  // namespace

TEST(DomainPath, FindChildFindsLoadedChildrenOnly) {
    TestNodeRef root = Make("root");
    EXPECT_TRUE(Holds(FailureText([&] { root->FindChild(""); }), ",name is empty[MTID:"));
    // A parent without children gives an invalid handle; just the empty name raises.
    EXPECT_FALSE(root->FindChild("a").IsValid());
    TestNodeRef first = Make("a", root);
    Make("a", root);
    EXPECT_TRUE(root->FindChild("a") == NodeRef(first));
    EXPECT_FALSE(root->FindChild("b").IsValid());
}

TEST(DomainPath, FindNodeWalksTextLevels) {
    TestNodeRef root = Make("root");
    TestNodeRef a = Make("a", root);
    TestNodeRef b = Make("b", a);
    TestNodeRef c = Make("c", b);
    EXPECT_TRUE(root->FindNode("a/b/c", false) == NodeRef(c));
    EXPECT_TRUE(root->FindNode("a\\b\\c", false) == NodeRef(c));
    // The flag decides what a broken path gives. The walk reaches a and finds no x, so true
    // returns a, the deepest node reached, and false returns an invalid handle. When even the
    // first level is missing, true returns the starting node.
    EXPECT_TRUE(root->FindNode("a/x/c", true) == NodeRef(a));
    EXPECT_FALSE(root->FindNode("a/x/c", false).IsValid());
    EXPECT_TRUE(root->FindNode("x", true) == NodeRef(root));
    // A leading separator makes the first level empty, and a doubled one makes an empty level in
    // the middle. Both fail like FindChild with an empty name, while a wholly empty path has its
    // own error.
    EXPECT_TRUE(Holds(FailureText([&] { root->FindNode("/a", false); }), ",name is empty[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { root->FindNode("a//b", false); }), ",name is empty[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { root->FindNode("", false); }), ",path is empty[MTID:"));
}

TEST(DomainPath, ASchemeWithItsSeparatorIsTheFirstLevel) {
    TestNodeRef root = Make("root");
    TestNodeRef scheme = Make("file://", root);
    TestNodeRef drive = Make("C:", scheme);
    TestNodeRef x = Make("x", drive);
    Make("C:", root);
    EXPECT_TRUE(root->FindNode("file://C:/x", false) == NodeRef(x));
    EXPECT_TRUE(root->FindNode("file://", false) == NodeRef(scheme));
}

TEST(DomainPath, GetPathGivesTheChainDownFromTheTopOrFromAnAncestor) {
    TestNodeRef root = Make("root");
    Core::MReference<OtherNode> folder(new OtherNode("folder", root));
    Core::MReference<OtherNode> file(new OtherNode("file", folder));
    EXPECT_EQ(Names(root->GetPath(false, NodeRef())), "root");
    EXPECT_EQ(Names(file->GetPath(false, NodeRef())), "root,folder,file");
    // The ancestor itself is left out of the chain, which is why a node taken as its own ancestor
    // gives an empty list below.
    EXPECT_EQ(Names(file->GetPath(false, root)), "folder,file");
    EXPECT_EQ(file->GetPath(false, file)->Count(), 0);
    // With true the chain keeps to the class of the starting node. The root is no OtherNode, so
    // the chain begins at folder.
    EXPECT_EQ(Names(file->GetPath(true, NodeRef())), "folder,file");
}

TEST(DomainPath, AChainFindsTheCorrespondingNodeOfAnotherTree) {
    TestNodeRef one = Make("one");
    TestNodeRef deep = Make("c", Make("b", Make("a", one)));
    TestNodeRef two = Make("two");
    TestNodeRef twin = Make("c", Make("b", Make("a", two)));
    // The chain is a, b, c without the top node "one", and its names are looked up below "two".
    // The tops may therefore have different names.
    EXPECT_TRUE(two->FindNode(deep->GetPath(false, one), false) == NodeRef(twin));
    EXPECT_TRUE(two->FindNode(Make("x")->GetPath(false, NodeRef()), true) == NodeRef(two));
    // An empty chain leads to the starting node itself, unlike an empty text path, which raises.
    EXPECT_TRUE(two->FindNode(one->GetPath(false, one), false) == NodeRef(two));
    EXPECT_TRUE(Holds(FailureText([&] { two->FindNode(NodeListRef(), false); }), ",path is null[MTID:"));
}

TEST(DomainPath, LoadPathLoadsEachLevelButNotTheLast) {
    std::vector<std::string> trail;
    loadTrail = &trail;
    TestNodeRef root = LazyTree({{"root", {"a"}}, {"a", {"b"}}, {"b", {"c"}}});
    root->LoadPath("a/b");
    loadTrail = nullptr;
    // Finding a needs the children of root, and finding b needs those of a. The target b is not
    // asked for its own, although the table has c for it.
    EXPECT_EQ(trail, (std::vector<std::string>{"root", "a"}));
    EXPECT_TRUE(root->FindNode("a/b", false).IsValid());
    EXPECT_TRUE(Holds(FailureText([&] { root->LoadPath(""); }), ",path is empty[MTID:"));
}

// Levels that are loaded already are walked over, and loading goes on below
// them down to the end of the path.
TEST(DomainPath, LoadPathGoesOnBelowTheLoadedLevels) {
    std::vector<std::string> trail;
    TestNodeRef root = LazyTree({{"root", {"a"}}, {"a", {"b"}}, {"b", {"c"}}, {"c", {"d"}}});
    root->LoadChildren(true);
    root->FindChild("a")->LoadChildren(true);
    // The trail is switched on after the first two levels are loaded by hand, so it holds just
    // what LoadPath asks for: b and c, but not the final d.
    loadTrail = &trail;
    root->LoadPath("a/b/c/d");
    loadTrail = nullptr;
    EXPECT_EQ(trail, (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(root->FindNode("a/b/c/d", false).IsValid());
}

TEST(DomainPath, LoadPathWaitsForALoaderOnAnotherThread) {
    TestNodeRef root = Make("root");
    TestNodeRef a = Make("a", root);
    std::thread loader;
    a->loader = [&](TestNode& node, bool) {
        // The loader may be called again while LoadPath waits. Assigning to a std::thread that is
        // still joinable would end the program.
        if (loader.joinable()) return;
        // The thread gets a counted handle by value, because the node reference passed in is meant
        // for the length of this call.
        NodeRef parent(node.GetReference());
        loader = std::thread([parent] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Make("b", parent);
        });
    };
    root->LoadPath("a/b");
    // The result is taken before the join. After it b would exist in any case, and the test could
    // not tell whether LoadPath had waited.
    const bool loadedOnReturn = root->FindNode("a/b", false).IsValid();
    loader.join();
    EXPECT_TRUE(loadedOnReturn);
}

TEST(DomainRename, RenameMovesTheNodeAndTellsOnce) {
    std::vector<std::string> trail;
    TestNodeRef parent = Make("parent");
    Make("a", parent);
    TestNodeRef b = Make("b", parent);
    Make("c", parent);
    parent->AddObserver(Recorder("p", &trail));
    b->AddObserver(Recorder("b", &trail));
    b->Rename("z");
    EXPECT_EQ(Names(parent->GetChildren()), "a,c,z");
    EXPECT_TRUE(parent->FindChild("z") == NodeRef(b));
    EXPECT_FALSE(parent->FindChild("b").IsValid());
    // The node changes its place in the list, yet each observer hears a single update under the
    // new name and no removal.
    EXPECT_EQ(trail, (std::vector<std::string>{"pU:z", "bU:z"}));
    // While the node is in a parent's list its name is the key it is sorted and found by, so
    // SetName refuses and Rename has to be used.
    EXPECT_TRUE(Holds(FailureText([&] { b->SetName("y"); }), "Name is index"));

    trail.clear();
    parent->Rename("top");
    EXPECT_EQ(trail, (std::vector<std::string>{"pU:top"}));
}

namespace {

// A parent whose AddChild refuses one name.
class PickyParent : public TestNode {
public:
    using TestNode::TestNode;
    void AddChild(NodeRef child) override {
        // The refusal comes before the base class is called, so the list has not been touched when
        // the exception leaves.
        if (child->GetName() == Core::MString("forbidden")) Core::Raise(22222222, "refused");
        TestNode::AddChild(child);
    }
};

}  // namespace

// A rename that cannot put the node back into its parent's list leaves it
// there under its old name instead of dropping it out of the tree.
TEST(DomainRename, AFailedRenameKeepsTheNodeUnderItsOldName) {
    Core::MReference<PickyParent> parent(new PickyParent("parent", NodeRef()));
    TestNodeRef child = Make("child", parent);
    EXPECT_TRUE(Holds(FailureText([&] { child->Rename("forbidden"); }), "22222222,refused"));
    EXPECT_EQ(Names(parent->GetChildren()), "child");
    EXPECT_TRUE(parent->FindChild("child") == NodeRef(child));
    // SetName is still refused, which shows that the node is a full member of the list again and
    // not just present in it.
    EXPECT_TRUE(Holds(FailureText([&] { child->SetName("x"); }), "Name is index"));
}

TEST(DomainDelete, RemovalsArriveBottomUpWithTheWholeSubtreeMarked) {
    std::vector<std::string> trail;
    TestNodeRef root = Make("root");
    TestNodeRef node = Make("node", root);
    TestNodeRef a = Make("a", node);
    TestNodeRef a1 = Make("a1", a);
    TestNodeRef a2 = Make("a2", a);
    TestNodeRef b = Make("b", node);
    TestNodeRef b1 = Make("b1", b);
    auto watcher = Recorder("r", &trail);
    std::vector<bool> validAtFirst;
    watcher->during = [&] {
        // The test for empty takes the snapshot at the first notice alone, when a1 is being
        // reported and five removals are still to come.
        if (validAtFirst.empty())
            for (const TestNodeRef& n : {node, a, a1, a2, b, b1}) validAtFirst.push_back(n->IsValid());
    };
    root->AddObserver(watcher);
    node->Delete();
    EXPECT_EQ(trail, (std::vector<std::string>{"rR:a1", "rR:a2", "rR:a", "rR:b1", "rR:b", "rR:node"}));
    // All six nodes are invalid by then, so an observer told of one removal cannot count on the
    // rest of the subtree.
    EXPECT_EQ(validAtFirst, std::vector<bool>(6, false));
    EXPECT_FALSE(node->GetParent().IsValid());
    EXPECT_FALSE(root->FindChild("node").IsValid());
    EXPECT_EQ(root->GetChildCount(), 0);
}

TEST(DomainDelete, DeletingTwiceTellsTwiceAndLoadsNothing) {
    std::vector<std::string> trail;
    TestNodeRef node = Make("node");
    // Any request for children would make one, so Delete has to work on what is loaded. The second
    // Delete is still reported although the node is already invalid.
    node->loader = [](TestNode& self, bool) { Make("never", NodeRef(self.GetReference())); };
    node->AddObserver(Recorder("n", &trail));
    node->Delete();
    node->Delete();
    EXPECT_EQ(trail, (std::vector<std::string>{"nR:node", "nR:node"}));
    EXPECT_TRUE(node->Loads().empty());
    EXPECT_FALSE(node->IsValid());
}
