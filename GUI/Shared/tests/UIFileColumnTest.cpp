// The file-tree node's columns, selection states and drive captions.
#include "UIFileDriveCaption.h"
#include "UIFileTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using FileTreeTest::Column;
using FileTreeTest::FileTree;

namespace {

// A node without parent named name, a file unless folder.
UIFileRef Lone(const char* name, bool folder = false, UIFileSessionRef session = UIFileSessionRef(new UIFileSession())) {
    // The default session is made anew for each call, so nodes built this way share no state
    // through it. No disk listing sets the folder flag here, so it is set by hand.
    UIFileRef node(new UIFile(name, NodeRef(), session));
    node->SetFolder(folder);
    return node;
}

// One expected column text. name is a lone node's name, a path below the test folder, or the path
// given to DriveCaption, where column stays empty.
struct NameCase {
    const char* name;
    const char* column;
    const char* text;
};

}  // namespace

TEST(UIFileColumns, NamesOfSearchResultsMailItemsAndFoundItems) {
    // A search result shows its folder within Name; a found item shows the bare name there and
    // gives the folder through InFolder. Sent turns the underscores of the time into colons.
    const NameCase cases[] = {
        {";0se;a.txt;e28;C;81;;41;Docs;a15;", "Name", "\"a.txt\" in C:/Docs"},
        {";0se;x;41;y;e28;;41;data;a15;", "Name", "\"x\\y\" in /data"},
        {";0se;a.txt;e28;C;81;;41;Docs;a15;", "Icon", "27"},
        {"x;3f;C;7d;;5a;Temp", "Name", "x"},
        {"x;3f;C;7d;;5a;Temp", "InFolder", "C:/Temp"},
        {"plain.txt", "InFolder", ""},
        {"Hello;Ann;2004-01-01 10_20_00;12;10;.msg", "Name", "Hello"},
        {"Hello;Ann;2004-01-01 10_20_00;12;10;.msg", "From", "Ann"},
        {"Hello;Ann;2004-01-01 10_20_00;12;10;.msg", "Sent", "2004-01-01 10:20:00"},
        {"Hello;Ann;2004-01-01 10_20_00;12;10;.msg;3f;in;5a;box", "From", "Ann"},
        {"odd0;.msg.bak", "Sent", "odd0;.msg.bak"},
        {"odd0;.msg.bak", "From", ""},
        {"plain.txt", "Sent", ""},
        {"plain.txt", "Type", "File"},
        {"plain.txt", "Icon", "0"},
        {"plain.txt", "Unknown", ""},
        {"plain.txt", "name", ""},  // column names are exact
    };
    for (const NameCase& c : cases) EXPECT_EQ(Column(NodeRef(Lone(c.name)), c.column), c.text) << c.name << " " << c.column;
}

TEST(UIFileColumns, AMailItemTakesItsPictureAndTypeOnceItsNameIsAsked) {
    for (const auto& [flag, icon] : {std::pair{"1", "24"}, {"0", "25"}}) {
        // The flag is the first digit of the fifth field, so the names carry 10 and 00; 1 leads to
        // picture 24 and 0 to picture 25.
        const std::string name = std::string("Hello;Ann;2004-01-01 10_20_00;12;") + flag + "0;.msg";
        NodeRef mail(Lone(name.c_str()));
        // Type and Icon are asked before Name on purpose: until Name has been read the node still
        // answers as a plain file. Code that shows a mail row must read Name first.
        EXPECT_EQ(Column(mail, "Type"), "File");
        EXPECT_EQ(Column(mail, "Icon"), "0");
        EXPECT_EQ(Column(mail, "Name"), "Hello");
        EXPECT_EQ(Column(mail, "Type"), "Mail");
        EXPECT_EQ(Column(mail, "Icon"), icon) << name;
    }
}

TEST(UIFileColumns, FoldersAndDisplayNames) {
    NodeRef folder(Lone("Docs", true));
    EXPECT_EQ(Column(folder, "Type"), "Folder");
    EXPECT_EQ(Column(folder, "Icon"), "1");
    // A folder node that no listing has filled gives 0 KB, while a folder found on disk gives an
    // empty size, as the Docs case of the next test shows.
    EXPECT_EQ(Column(folder, "Size"), "0 KB");
    UIFileRef top = Lone("file://", true);
    top->SetAltName("My Computer");
    top->SetProperty("Sort", "2");
    EXPECT_EQ(Column(NodeRef(top), "Name"), "My Computer");
    EXPECT_EQ(Column(NodeRef(top), "Sort"), "2");
}

TEST(UIFileColumns, SizesTypesAndIconsOfListedEntries) {
    FileTree tree;
    tree.File("zero");
    tree.File("one", 1024);
    // One byte over a full KB counts as a whole one more: 1025 bytes give 2 KB, as do 1536.
    tree.File("over", 1025);
    tree.File("half", 1536);
    tree.File("big");
    // truncate only sets the length, so a file of over 1 GB costs next to no disk space where
    // sparse files are supported. It is there to show the digits grouped by blanks.
    ASSERT_EQ(::truncate(tree.Path("big").c_str(), 1234567LL * 1024), 0);
    tree.MakeFolder("Docs");
    tree.MakeFolder(".hidden");
    const std::vector<NameCase> cases = {
        {"zero", "Size", "0 KB"},        {"one", "Size", "1 KB"},         {"over", "Size", "2 KB"},
        {"half", "Size", "2 KB"},        {"big", "Size", "1 234 567 KB"}, {"Docs", "Size", ""},
        {"Docs", "Type", "Folder"},      {"one", "Type", "File"},         {"Docs", "Icon", "1"},
        {".hidden", "Icon", "3"},        {"one", "Icon", "0"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(Column(NodeRef(tree.Node(c.name)), c.column), c.text) << c.name;
}

TEST(UIFileColumns, DriveCaptionsComeFromTheMountTable) {
    // The fourth field is the part of the file system that is mounted. /srv/bind has /sub there
    // instead of /, and it gets no caption although it is ext4 on a disk.
    const std::vector<Core::Platform::MountEntry> mounts = Core::Platform::ParseMountTable(
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "23 22 0:21 / /proc rw - proc proc rw\n"
        "24 22 0:40 / /mnt/share rw - nfs4 server:/export rw\n"
        "25 22 11:0 / /media/disc ro - iso9660 /dev/sr0 ro\n"
        "26 22 8:2 /sub /srv/bind rw - ext4 /dev/sda2 rw\n");
    const NameCase cases[] = {
        {"/", "", "Local Disk"},          {"file:///", "", "Local Disk"},  {"/mnt/share", "", "Network Drive"},
        {"/media/disc", "", "CD Drive"},  {"/proc", "", ""},               {"/srv/bind", "", ""},
        {"/home", "", ""},                {"Docs", "", ""},                {"registry://x", "", ""},
    };
    for (const NameCase& c : cases) EXPECT_EQ(std::string(DriveCaption(c.name, mounts, "/nonexistent").view()), c.text) << c.name;
}

TEST(UIFileColumns, DriveCaptionsPickTheirIcons) {
    // The root folder is a drive of every machine the tests run on.
    NodeRef root(Lone("/", true));
    // What / is depends on the machine, so the caption is read first and only the icon that goes
    // with it is checked. An empty caption goes with the plain folder's icon, 1.
    const std::string caption = Column(root, "Type");
    const std::pair<const char*, const char*> icons[] = {
        {"Local Disk", "6"}, {"CD Drive", "7"}, {"Network Drive", "9"}, {"Removable Disk", "21"}, {"", "1"}};
    for (const auto& [type, icon] : icons)
        if (caption == type) {
            EXPECT_EQ(Column(root, "Icon"), icon) << caption;
        }
    EXPECT_EQ(Column(NodeRef(Lone("Docs", true)), "Type"), "Folder");
}

// Sources/include and Sources/exclude against nodes named as the loader names them.
class UIFileStates : public ::testing::Test {
protected:
    void SetUp() override {
        top_ = UIFileRef(new UIFile("file://", NodeRef(root_), session_));
        for (const char* name : {"vol", "other"}) files_[name] = Child(top_, name);
        files_["Docs"] = Child(files_["vol"], "Docs");
        files_["a.txt"] = Child(files_["Docs"], "a.txt");
        files_["tmp"] = Child(files_["Docs"], "tmp");
        files_["t.txt"] = Child(files_["tmp"], "t.txt");
    }
    // The child gets no session of its own; it uses the one of the nodes above it, here that of
    // top_.
    static UIFileRef Child(const UIFileRef& parent, const char* name) {
        return UIFileRef(new UIFile(name, NodeRef(parent), UIFileSessionRef()));
    }
    // Writes a list entry straight into the job, without the click command, so these tests depend
    // only on how the lists are read. The list node is made on first use and then shared.
    void Record(const char* list, const char* name, const char* value) {
        NodeRef root = job_->FindNode(Core::MString(list), false);
        if (!root.IsValid()) root = job_->AddNode(Core::MPathString(list), "");
        NodeAs<JobNode>(root)->AddNode(files_[name]->SelectionPath(), value);
    }
    std::string State(const char* name) { return std::string(files_[name]->FileState().view()); }

    // Members are initialised in the order they stand in: the job needs its list and the session
    // its job, so the order must stay.
    JobNodeRef list_ = JobTest::NewList();
    JobNodeRef job_ = JobTest::Job(list_, "daily");
    UIFileSessionRef session_{new UIFileSession(nullptr, job_)};
    XFSNodeRef root_{new XFSNode("Sources", NodeRef())};
    UIFileRef top_;
    std::map<std::string, UIFileRef> files_;
};

TEST_F(UIFileStates, AnInclusionCoversItsFolderAndMarksItsAncestors) {
    Record("Sources/include", "Docs", "include");
    EXPECT_EQ(State("Docs"), "include");
    EXPECT_EQ(State("a.txt"), "include_sub");
    EXPECT_EQ(State("vol"), "include_par");
    EXPECT_EQ(std::string(top_->FileState().view()), "include_par");
    EXPECT_EQ(State("other"), "");
    EXPECT_EQ(Column(NodeRef(files_["Docs"]), "StateIcon"), "3");
    EXPECT_EQ(Column(NodeRef(files_["a.txt"]), "StateIcon"), "3");
    EXPECT_EQ(Column(NodeRef(files_["vol"]), "StateIcon"), "2");
    EXPECT_EQ(Column(NodeRef(files_["other"]), "StateIcon"), "1");
    EXPECT_EQ(Column(NodeRef(top_), "StateIcon"), "-1");
}

TEST_F(UIFileStates, AnExclusionDecidesBeforeAnyInclusion) {
    Record("Sources/include", "Docs", "include");
    Record("Sources/exclude", "tmp", "exclude");
    EXPECT_EQ(State("tmp"), "exclude");
    EXPECT_EQ(State("t.txt"), "exclude_sub");
    EXPECT_EQ(State("Docs"), "include");  // its exclusion level is only intermediate
    EXPECT_EQ(State("vol"), "include_par");
    EXPECT_EQ(Column(NodeRef(files_["tmp"]), "StateIcon"), "6");
    EXPECT_EQ(Column(NodeRef(files_["t.txt"]), "StateIcon"), "7");
}

TEST_F(UIFileStates, IntermediateLevelsOfBothListsGiveIncludePar) {
    // Docs is a level above an entry in both lists, tmp only above the excluded t.txt, so Docs
    // answers for the inclusion and tmp for the exclusion.
    Record("Sources/include", "a.txt", "include");
    Record("Sources/exclude", "t.txt", "exclude");
    EXPECT_EQ(State("Docs"), "include_par");
    EXPECT_EQ(State("tmp"), "exclude_par");
    EXPECT_EQ(Column(NodeRef(files_["tmp"]), "StateIcon"), "5");
}

TEST(UIFileStateErrors, WithoutAJobEveryNodeIsUnselectedAndWithoutASessionItFails) {
    UIFileRef top(new UIFile("file://", NodeRef(), UIFileSessionRef(new UIFileSession())));
    UIFileRef docs(new UIFile("Docs", NodeRef(top), UIFileSessionRef()));
    EXPECT_EQ(std::string(docs->FileState().view()), "");
    EXPECT_EQ(Column(NodeRef(docs), "StateIcon"), "1");
    EXPECT_EQ(Column(NodeRef(top), "StateIcon"), "-1");

    UIFileRef lone(new UIFile("Docs", NodeRef(), UIFileSessionRef()));
    const std::string state = JobTest::FailureText([&] { lone->FileState(); });
    // rfind with position 0 can match only at the start, so this checks a prefix and leaves the
    // rest of the text open.
    EXPECT_EQ(state.rfind("44143947,34408906,session not initialized, ", 0), 0u) << state;
    const std::string icon = JobTest::FailureText([&] { lone->GetColumn("StateIcon"); });
    EXPECT_EQ(icon.rfind("57670851,44143947,34408906,session not initialized", 0), 0u) << icon;
}

TEST(UIFileUnload, ATopLevelNodeKeepsItsChildrenAndOthersListAgain) {
    FileTree tree;
    tree.File("Docs/a.txt");
    UIFileRef docs = tree.Node("Docs");
    docs->LoadChildren(true);
    ASSERT_EQ(docs->GetChildCount(), 1);
    // Unloading the top-level node changes nothing: the child stays and the node still counts as
    // fully loaded.
    tree.Top()->UnloadChildren();
    EXPECT_EQ(tree.Top()->GetChildCount(), 1);
    EXPECT_TRUE(tree.Top()->ChildrenLoadedFull());
    docs->UnloadChildren();
    EXPECT_EQ(docs->GetChildCount(), 0);
    EXPECT_FALSE(docs->ChildrenLoaded());
    EXPECT_FALSE(docs->ChildrenLoadedFull());
    // Written after the unload, so a count of 2 proves that the folder was read from disk again.
    tree.File("Docs/b.txt");
    docs->LoadChildren(true);
    EXPECT_EQ(docs->GetChildCount(), 2);
}

TEST(UIFileURL, NamesAreJoinedWithASlashUnlessTheTextEndsInOne) {
    const std::vector<std::vector<const char*>> chains = {
        {"file://", "/home", "ann", "file:///home/ann"},
        {"file://", "/", "etc", "file:///etc"},
        {"file://", "/", "file:///"},
        {"registry://", "HKEY_CURRENT_USER", "Software", "registry://HKEY_CURRENT_USER/Software"},
        {"cwa://file:///b/x.cwa", "Docs", "cwa://file:///b/x.cwa/Docs"},
        {"link://", "link://"},
    };
    for (const std::vector<const char*>& chain : chains) {
        XFSNodeRef root(new XFSNode("Sources", NodeRef()));
        NodeRef node(root);
        for (size_t i = 0; i + 1 < chain.size(); ++i) node = NodeRef(UIFileRef(new UIFile(chain[i], node, UIFileSessionRef())));
        EXPECT_EQ(std::string(NodeAs<UIFile>(node)->GetURL().view()), chain.back());
        // The path has one step per UIFile node; the Sources root is not counted.
        EXPECT_EQ(NodeAs<UIFile>(node)->SelectionPath()->Count(), static_cast<int>(chain.size()) - 1);
    }
}
