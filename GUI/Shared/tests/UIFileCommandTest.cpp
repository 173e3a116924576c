// The editor's commands on file-tree nodes over a real folder: selection
// sequences that edit the job's source lists, renames on disk and "open".
#include "MViewHandlerImpl.h"
#include "UIFileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using FileTreeTest::Column;
using FileTreeTest::FileTree;

namespace {

// data/Docs/{a.txt, b.txt, sub/c.txt}, data/Music/m.mp3, data/top.txt
class UIFileSelection : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file : {"data/Docs/a.txt", "data/Docs/b.txt", "data/Docs/sub/c.txt", "data/Music/m.mp3",
                                 "data/top.txt"})
            tree_.File(file);
    }
    FileTree tree_;
};

// The start of an inclusion list as Included prints it: one level per line, indented by two
// blanks, with name and value around the equals sign. An empty value marks a level that only leads
// to an entry below.
const char kTop[] = "include=\n  file://<root>=\n";

}  // namespace

TEST_F(UIFileSelection, IncludingAFolderCoversItsFilesAndMarksItsParent) {
    tree_.Click("data/Docs", "left");
    EXPECT_EQ(tree_.Included(), std::string(kTop) + "    data=\n      Docs=include\n");
    EXPECT_EQ(Column(NodeRef(tree_.Node("data/Docs/a.txt")), "StateIcon"), "3");
    EXPECT_EQ(Column(NodeRef(tree_.Node("data/Docs")), "StateIcon"), "3");
    EXPECT_EQ(Column(NodeRef(tree_.Node("data")), "StateIcon"), "2");
    EXPECT_EQ(Column(NodeRef(tree_.Node("data/Music")), "StateIcon"), "1");
}

TEST_F(UIFileSelection, TheLastUnselectedChildCollapsesItsFoldersUpToTheTopLevel) {
    tree_.Node("data/Docs/a.txt");  // Docs listed
    // sub is the one child left out. It alone keeps Docs open, and Docs in turn keeps data open,
    // so the entries stay separate until it is clicked too.
    for (const char* node : {"data/Music", "data/top.txt", "data/Docs/a.txt", "data/Docs/b.txt"})
        tree_.Click(node, "left");
    EXPECT_EQ(tree_.Included(), std::string(kTop) +
                                    "    data=\n      Docs=\n        a.txt=include\n        b.txt=include\n"
                                    "      Music=include\n      top.txt=include\n");
    tree_.Click("data/Docs/sub", "left");
    // Docs and then data take the inclusion; the top-level node never does.
    EXPECT_EQ(tree_.Included(), std::string(kTop) + "    data=include\n");
    EXPECT_EQ(tree_.State("data/Docs/sub/c.txt"), "include_sub");
}

TEST_F(UIFileSelection, DeselectingBelowAnIncludedFolderKeepsEverythingElseIncluded) {
    tree_.Click("data", "left");
    // The one inclusion of data is replaced by inclusions for the siblings on each level of the
    // way down: Music and top.txt under data, a.txt and b.txt under Docs. sub held nothing but
    // c.txt, so it gets no entry.
    tree_.Click("data/Docs/sub/c.txt", "left");
    EXPECT_EQ(tree_.Included(), std::string(kTop) +
                                    "    data=\n      Docs=\n        a.txt=include\n        b.txt=include\n"
                                    "      Music=include\n      top.txt=include\n");
    EXPECT_EQ(tree_.State("data/Docs/sub/c.txt"), "");
    EXPECT_EQ(tree_.State("data/Docs/b.txt"), "include");
    EXPECT_EQ(tree_.State("data/Music/m.mp3"), "include_sub");
}

TEST_F(UIFileSelection, ExclusionsBelowAnInclusionCollapseIntoTheFolder) {
    tree_.Click("data/Docs", "left");
    tree_.Click("data/Docs/a.txt", "right");
    EXPECT_EQ(tree_.Excluded(), "exclude=\n  file://<root>=\n    data=\n      Docs=\n        a.txt=exclude\n");
    EXPECT_EQ(tree_.State("data/Docs/a.txt"), "exclude");
    EXPECT_EQ(tree_.State("data/Docs"), "include");
    tree_.Click("data/Docs/b.txt", "right");
    // With a.txt, b.txt and sub each excluded, Docs has no child left over, so the three entries
    // become one on Docs.
    tree_.Click("data/Docs/sub", "right");
    EXPECT_EQ(tree_.Excluded(), "exclude=\n  file://<root>=\n    data=\n      Docs=exclude\n");
    EXPECT_EQ(tree_.State("data/Docs"), "exclude");
    EXPECT_EQ(tree_.State("data/Docs/a.txt"), "exclude_sub");
    // The inclusion of Docs stays recorded beside its exclusion; Docs reads as excluded because an
    // exclusion decides before an inclusion.
    EXPECT_EQ(tree_.Included(), std::string(kTop) + "    data=\n      Docs=include\n");
}

TEST_F(UIFileSelection, ClickingSwitchesANodeBetweenTheLists) {
    tree_.Click("data/Docs", "left");
    tree_.Click("data/Docs", "right");  // an explicit inclusion is only removed
    // Removing the last entry takes the levels above it away too, but the list node stays, so the
    // text is not empty.
    EXPECT_EQ(tree_.Included(), "include=\n");
    EXPECT_EQ(tree_.Excluded(), "exclude=\n");
    EXPECT_EQ(tree_.State("data/Docs"), "");

    tree_.Click("data/Docs", "left");
    tree_.Click("data/Docs/a.txt", "right");
    tree_.Click("data/Docs/a.txt", "left");  // the exclusion goes, an inclusion is recorded
    EXPECT_EQ(tree_.Excluded(), "exclude=\n");
    EXPECT_EQ(tree_.Included(), std::string(kTop) + "    data=\n      Docs=include\n        a.txt=include\n");
    // The inclusion of Docs covers a.txt and decides its state, so its own entry does not show as
    // include.
    EXPECT_EQ(tree_.State("data/Docs/a.txt"), "include_sub");
}

TEST_F(UIFileSelection, UnselectedAndPartlySelectedNodesCannotBeExcluded) {
    tree_.Click("data/Music", "right");
    EXPECT_EQ(tree_.Excluded(), "exclude=\n");
    // An empty text means that the list was not even made, unlike the exclusion list above, which
    // exists without entries.
    EXPECT_EQ(tree_.Included(), "");
    tree_.Click("data/Docs/a.txt", "left");
    tree_.Click("data/Docs", "right");  // include_par
    EXPECT_EQ(tree_.Excluded(), "exclude=\n");
    EXPECT_EQ(tree_.State("data/Docs"), "include_par");
}

TEST_F(UIFileSelection, ClickingAPartlySelectedFolderDropsEveryInclusionBelowIt) {
    tree_.Click("data/Docs/a.txt", "left");
    tree_.Click("data/Docs/sub/c.txt", "left");
    tree_.Click("data/Music", "left");
    // A click without a side on a folder in state include_par deselects: the entries for a.txt and
    // sub/c.txt go, Music outside the folder stays.
    tree_.Click("data/Docs", "");
    EXPECT_EQ(tree_.Included(), std::string(kTop) + "    data=\n      Music=include\n");
    tree_.Click("data/Music", "left");
    EXPECT_EQ(tree_.Included(), "include=\n");
}

namespace {

// Counts the notices that reach the job's "Sources" node.
class SourcesWatch : public IDomainObserver {
public:
    void Update(NodeRef /*source*/) override { ++heard; }
    void Remove(NodeRef /*source*/) override { ++heard; }
    int heard = 0;
};

}  // namespace

// The size estimate follows the job's "Sources": every selection change,
// in either list and either way, reaches the observers there.
TEST_F(UIFileSelection, EverySelectionChangeIsToldToTheObserversOfTheJobsSources) {
    // The node has to exist before the first click so that the watch can be attached above both
    // lists, which the clicks make beneath it.
    const NodeRef sources = tree_.Job()->AddNode(Core::MPathString("Sources"), Core::MString(""));
    Core::MReference<SourcesWatch> watch(new SourcesWatch);
    sources->AddObserver(ObserverRef(watch));
    // An inclusion and an exclusion are made and then taken back in reverse order, so adding and
    // removing is tried in both lists.
    for (const auto& [node, argument] : std::vector<std::pair<const char*, const char*>>{
             {"data/Docs", "left"}, {"data/Docs/a.txt", "right"}, {"data/Docs/a.txt", "right"}, {"data/Docs", "left"}}) {
        const int before = watch->heard;
        tree_.Click(node, argument);
        // One click may send several notices, so the count only has to grow.
        EXPECT_GT(watch->heard, before) << node << " " << argument;
    }
    sources->RemoveObserver(ObserverRef(watch));
}

TEST(UIFileSelectionLimits, TheRootFolderAndTheCatalogueListAreNeverSelectedWhole) {
    JobNodeRef list = JobTest::NewList();
    JobNodeRef job = JobTest::Job(list, "daily");
    UIFileSessionRef session(new UIFileSession(nullptr, job));
    XFSNodeRef root(new XFSNode("Sources", NodeRef()));
    UIFileRef computer(new UIFile("file://", NodeRef(root), session));
    UIFileRef rootFolder(new UIFile("/", NodeRef(computer), UIFileSessionRef()));
    UIFileRef catalogue(new UIFile("link://", NodeRef(root), session));
    // The click still makes the list, as the check shows, but records no entry for either node.
    rootFolder->Command("state", "left");
    catalogue->Command("state", "left");
    EXPECT_EQ(FileTreeTest::Levels(job, "Sources/include", "-"), "include=\n");
}

TEST(UIFileSelectionLimits, WithoutAJobNothingHappensAndWithoutASessionItFails) {
    // false builds the tree without a job, so a click finds no lists to edit and has to end
    // quietly.
    FileTree tree(false);
    tree.File("a.txt");
    tree.Click("a.txt", "left");
    EXPECT_EQ(tree.State("a.txt"), "");

    // Has neither a session nor a parent to get one from, which is a failure, unlike a session
    // without a job.
    UIFileRef lone(new UIFile("a.txt", NodeRef(), UIFileSessionRef()));
    const std::string failure = JobTest::FailureText([&] { lone->Command("state", "left"); });
    EXPECT_EQ(failure.rfind("61802856,44276740,15718613,74465236,", 0), 0u) << failure;
    EXPECT_TRUE(JobTest::Holds(failure, "Null reference")) << failure;
}

TEST(UIFileOpen, AFolderBecomesTheCurrentObjectOfTheNearestViewHandler) {
    FileTree tree;
    tree.File("data/Docs/a.txt");
    Core::MReference<MViewHandlerImpl> far(new MViewHandlerImpl());
    Core::MReference<MViewHandlerImpl> near(new MViewHandlerImpl());
    UIFileRef docs = tree.Node("data/Docs");
    docs->Command("open", "");  // no handler: nothing
    tree.Root()->AddObserver(ObserverRef(far));
    // data lies between Docs and the root, so on the way up its handler is met first and far must
    // hear nothing.
    tree.Node("data")->AddObserver(ObserverRef(near));
    docs->Command("open", "");
    EXPECT_TRUE(near->GetCurrent() == NodeRef(docs));
    EXPECT_FALSE(far->GetCurrent().IsValid());
    tree.Node("data/Docs/a.txt")->Command("open", "");  // a file outside the mail store: nothing
    EXPECT_TRUE(near->GetCurrent() == NodeRef(docs));
    tree.Node("data")->RemoveObserver(ObserverRef(near));
    tree.Root()->RemoveObserver(ObserverRef(far));
}

TEST(UIFileOpen, OpeningAMailItemNeverRaises) {
    // The mail file system opens the item, or logs why it cannot.
    XFSNodeRef root(new XFSNode("Sources", NodeRef()));
    root->SetSession(UIFileSessionRef(new UIFileSession()));
    UIFileRef mail(new UIFile("outlook://", NodeRef(root), root->GetSession()));
    UIFileRef item(new UIFile("Hello;Ann;2004-01-01 10_20_00;12;10;.msg", NodeRef(mail), UIFileSessionRef()));
    item->SetFolder(false);
    // FailureText returns this text when the call raises nothing.
    EXPECT_EQ(JobTest::FailureText([&] { item->Command("open", ""); }), "<no failure>");
}

namespace {

// One rename of a.txt while b.txt stands beside it. For refused names nodeName and fileOnDisk are
// a.txt, as the rename then changes nothing.
struct RenameCase {
    const char* label;
    const char* newName;
    const char* nodeName;   // the node's name afterwards
    const char* fileOnDisk; // where a.txt's content is afterwards
};

}  // namespace

TEST(UIFileRename, CleanedNamesRenameTheFileWithoutReplacingAnything) {
    // Each refused character becomes a blank, then blanks at both ends go: "a:b?.txt" gives "a b
    // .txt". The third name is left empty by this, so the old one is kept.
    const RenameCase cases[] = {
        {"refused characters", "a:b?.txt", "a b .txt", "a b .txt"},
        {"blanks around", "  new.txt\t", "new.txt", "new.txt"},
        {"only refused characters", "_?\"/\\<>*|:\r\n\t\b  ", "a.txt", "a.txt"},
        {"dot", ".", "a.txt", "a.txt"},
        {"dot dot", "..", "a.txt", "a.txt"},
        {"an existing file", "b.txt", "a.txt", "a.txt"},
    };
    for (const RenameCase& c : cases) {
        // A new tree per case, since a rename that worked would leave no a.txt for the next.
        FileTree tree;
        CoreTest::WriteFile(tree.Path("a.txt"), "A");
        CoreTest::WriteFile(tree.Path("b.txt"), "B");
        UIFileRef file = tree.Node("a.txt");
        tree.Click("a.txt", "left");
        const std::string entries = tree.Included();
        file->Command("rename", c.newName);
        EXPECT_EQ(std::string(file->GetName().view()), c.nodeName) << c.label;
        EXPECT_EQ(CoreTest::ReadFile(tree.Path(c.fileOnDisk)), "A") << c.label;
        EXPECT_EQ(CoreTest::ReadFile(tree.Path("b.txt")), "B") << c.label;
        EXPECT_EQ(tree.Included(), entries) << c.label;  // the job keeps the old name
        // The parent must find the node under its new name with no new listing asked for.
        EXPECT_TRUE(tree.Top()->FindChild(c.nodeName).IsValid()) << c.label;
    }
}

TEST(UIFileRename, AFailedRenameIsLoggedAndTheNodeKeepsItsName) {
    FileTree tree;
    tree.File("a.txt");
    tree.File("b.txt");
    // The node has to be fetched while the file exists; the file is removed afterwards so that the
    // rename fails on disk.
    UIFileRef gone = tree.Node("a.txt");
    std::filesystem::remove(tree.Path("a.txt"));
    gone->Command("rename", "c.txt");
    EXPECT_EQ(std::string(gone->GetName().view()), "a.txt");
    EXPECT_FALSE(std::filesystem::exists(tree.Path("c.txt")));
    EXPECT_TRUE(JobTest::Holds(JobTest::ErrorLog(), "28033236,Rename failed: " + tree.Path("a.txt") + " -> " +
                                                        tree.Path("c.txt")));

    // The old node is still called a.txt, so what counts is whether the name is taken on disk.
    tree.Node("b.txt")->Command("rename", "a.txt");  // the name is free again
    EXPECT_EQ(CoreTest::ReadFile(tree.Path("a.txt")), "");
    EXPECT_FALSE(std::filesystem::exists(tree.Path("b.txt")));
}

TEST(UIFileRename, NodesOutsideTheLocalFileSystemOnlyChangeTheirName) {
    XFSNodeRef root(new XFSNode("Sources", NodeRef()));
    root->SetSession(UIFileSessionRef(new UIFileSession()));
    UIFileRef hive(new UIFile("registry://", NodeRef(root), root->GetSession()));
    UIFileRef key(new UIFile("Key", NodeRef(hive), UIFileSessionRef()));
    // A registry node has no file to move, yet the name is cleaned the same way: the colon becomes
    // a blank.
    key->Command("rename", "New:Key");
    EXPECT_EQ(std::string(key->GetName().view()), "New Key");
    EXPECT_TRUE(hive->FindChild("New Key").IsValid());
}
