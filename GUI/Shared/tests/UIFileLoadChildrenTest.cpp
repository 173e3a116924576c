// Listing file-tree nodes through their file systems: probes and full
// listings of real folders, the drive list, archives made by cwfs, the
// values that entries carry, and a file system that cannot be had.
#include "StatusCursor.h"
#include "UIFileLoadChildren.h"
#include "UIFileTestSupport.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "IO/IFileSystemHandler.h"
#include "Platform/ProcessLauncher.h"
#include "Plugin/IPluginHandler.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using FileTreeTest::Column;
using FileTreeTest::FileTree;

namespace {

// A set makes the comparison independent of the order in which a file system lists its entries.
// Two children of one name would count once, so tests that care about the number check
// GetChildCount.
std::set<std::string> ChildNames(const NodeRef& node) {
    std::set<std::string> names;
    for (int i = 0; i < node->GetChildCount(); ++i) names.insert(std::string(node->GetChild(i)->GetName().view()));
    return names;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Keeps the calls in order, so a test can see both that the cursor was switched on and that it was
// switched off afterwards.
class RecordingCursor : public IStatusCursor {
public:
    void SetBusy(bool busy) override { calls.push_back(busy); }
    std::vector<bool> calls;
};

}  // namespace

TEST(UIFileListing, AProbeMakesOnlyTheFirstFolderAndAFullListingAddsTheRest) {
    FileTree tree;
    tree.File("a.txt", 3);
    tree.File("b.txt");
    tree.MakeFolder("sub");
    const UIFileRef top = tree.Top();
    // The argument false asks for a probe, which passes over the files and makes a node for sub
    // alone. The loaded mark is set but the full mark is not, which is what lets the later full
    // listing still run.
    top->LoadChildren(false);
    EXPECT_EQ(ChildNames(NodeRef(top)), (std::set<std::string>{"sub"}));
    EXPECT_TRUE(top->ChildrenLoaded());
    EXPECT_FALSE(top->ChildrenLoadedFull());
    const NodeRef probed = top->FindChild("sub");

    top->LoadChildren(true);
    EXPECT_EQ(ChildNames(NodeRef(top)), (std::set<std::string>{"a.txt", "b.txt", "sub"}));
    // The full listing keeps the node the probe made instead of making a second one, so handles
    // taken after a probe stay good.
    EXPECT_TRUE(top->FindChild("sub") == probed);
    EXPECT_TRUE(top->ChildrenLoadedFull());
    auto* file = NodeAs<UIFile>(top->FindChild("a.txt"));
    EXPECT_FALSE(file->IsFolder());
    EXPECT_EQ(file->GetSize(), 3);
    // A folder has no size of its own and carries -1, unlike an empty file.
    EXPECT_EQ(NodeAs<UIFile>(probed)->GetSize(), -1);
    EXPECT_TRUE(file->GetSession() == tree.Session());

    // Made after the full listing, so a count that stays at 3 shows that the folder was not read
    // again.
    tree.File("c.txt");
    top->LoadChildren(true);  // listed once until unloaded
    EXPECT_EQ(top->GetChildCount(), 3);
    file->LoadChildren(true);  // files list nothing
    EXPECT_FALSE(file->ChildrenLoadedFull());
}

// With no folder to find, the probe ends without a child but still marks the node as probed. A
// caller can thus tell "looked and found none" from "not looked yet".
TEST(UIFileListing, AProbeOfAFolderOfFilesMakesNothing) {
    FileTree tree;
    tree.File("only/a.txt");
    tree.File("only/b.txt");
    const UIFileRef only = tree.Node("only");
    only->LoadChildren(false);
    EXPECT_EQ(only->GetChildCount(), 0);
    EXPECT_TRUE(only->ChildrenLoaded());
    EXPECT_FALSE(only->ChildrenLoadedFull());
}

TEST(UIFileListing, AFileSystemThatCannotBeHadIsLoggedOnceAndNotAskedAgain) {
    XFSNodeRef root(new XFSNode("Sources", NodeRef()));
    root->SetSession(UIFileSessionRef(new UIFileSession()));
    UIFileRef nowhere(new UIFile("nosuch://place", NodeRef(root), root->GetSession()));
    // The error log is shared with the other tests of the program, so the test compares counts
    // instead of expecting exactly one entry.
    const size_t before = Occurrences(JobTest::ErrorLog(), "13374918,");
    nowhere->LoadChildren(false);
    EXPECT_TRUE(nowhere->ChildrenLoaded());
    // A failed probe sets the full mark as well. That is why the full listing below returns
    // without a second attempt and the log grows by one entry only.
    EXPECT_TRUE(nowhere->ChildrenLoadedFull());
    nowhere->LoadChildren(true);
    EXPECT_EQ(nowhere->GetChildCount(), 0);
    const std::string log = JobTest::ErrorLog();
    EXPECT_EQ(Occurrences(log, "13374918,"), before + 1);
    EXPECT_TRUE(JobTest::Holds(log, "13374918,94659166,81597685,Unknown url type: nosuch")) << log;
}

// The listing finds the cursor in the object registry by name, so the test registers its own
// there. The local handle lets the recorded calls be read after the cursor is taken out again.
TEST(UIFileListing, TheBusyCursorIsOnWhileAFolderIsListed) {
    FileTree tree;
    tree.File("a.txt");
    Core::MReference<RecordingCursor> cursor(new RecordingCursor());
    const Core::MString name(Core::RegistryNames::kStatusCursor);
    Core::GetObjectRegistry()->Set(name, Core::MReference<Core::IObject>(cursor));
    tree.Top()->LoadChildren(true);
    // An empty handle replaces the cursor, so later listings do not report to this test's object.
    Core::GetObjectRegistry()->Set(name, Core::MReference<Core::IObject>());
    EXPECT_EQ(cursor->calls, (std::vector<bool>{true, false}));
}

TEST(UIFileListing, DrivesGetTheirKindAndLabel) {
    XFSNodeRef root(new XFSNode("Sources", NodeRef()));
    root->SetSession(UIFileSessionRef(new UIFileSession()));
    UIFileRef computer(new UIFile("file://", NodeRef(root), root->GetSession()));
    computer->LoadChildren(true);
    // The root folder is a drive of every machine the tests run on.
    const NodeRef slash = computer->FindChild("/");
    ASSERT_TRUE(slash.IsValid());
    const std::string type = Column(slash, "Type");
    EXPECT_TRUE(type == "Local Disk" || type == "Network Drive" || type == "CD Drive") << type;
    const std::string name = Column(slash, "Name");
    // The label in front depends on the machine, so only the last four characters are compared.
    // The size check keeps size() - 4 from wrapping around for a shorter name, which would make
    // substr throw.
    EXPECT_EQ(name.size() > 4 ? name.substr(name.size() - 4) : name, " (/)") << name;
    EXPECT_EQ(std::string(NodeAs<UIFile>(slash)->GetURL().view()), "file:///");
}

// Every test gets a new fixture and with it a temporary folder of its own, so archive names need
// to differ only within one test.
class UIFileArchiveListing : public ::testing::Test {
protected:
    // An archive made by cwfs from a folder with docs/x.txt and more/y.txt,
    // encrypted with password when one is given.
    std::string MakeArchive(const char* name, const std::string& password = "") const {
        tree_.File(std::string("src-") + name + "/docs/x.txt", 5);
        tree_.File(std::string("src-") + name + "/more/y.txt", 7);
        const std::string archive = tree_.Path(std::string(name) + ".cwa");
        // The options have to stand before the two paths, so the command is put together in three
        // steps: cp -r, then the encryption options if there is a password, then source and
        // target.
        std::vector<std::string> command = {std::string(Core::GetAppPath()) + "cwfs", "cp", "-r"};
        if (!password.empty()) command.insert(command.end(), {"--encryption", "5", "--password", password});
        command.insert(command.end(), {tree_.Path(std::string("src-") + name), "cwa://file://" + archive});
        // An EXPECT, since the ASSERT macros need a function that returns nothing. After a failed
        // run the path is still returned, and the caller's checks of the listing fail in turn.
        EXPECT_EQ(Core::Platform::RunAndWait(command), 0);
        return archive;
    }
    UIFileRef Top(const std::string& archive) const {
        return UIFileRef(new UIFile(Core::MString(("cwa://file://" + archive).c_str()), NodeRef(tree_.Root()),
                                    tree_.Session()));
    }
    FileTree tree_;
};

// The archive's top level holds one folder, the one that was copied in, and docs and more lie
// below it. Hence the step through GetChild(0) before they can be seen.
TEST_F(UIFileArchiveListing, TheFoldersOfOneArchiveShareOneFileSystem) {
    const UIFileRef first = Top(MakeArchive("first"));
    first->LoadChildren(true);
    ASSERT_EQ(first->GetChildCount(), 1) << JobTest::ErrorLog();
    const NodeRef folder = first->GetChild(0);
    folder->LoadChildren(true);
    EXPECT_EQ(ChildNames(folder), (std::set<std::string>{"docs", "more"}));
    // Taken once the first archive has been listed, as the measure for what follows: listing docs
    // must leave it in place, while listing the second archive must replace it.
    const Core::MReference<Core::IFileSystem> shared = ListedArchiveFileSystem();
    const NodeRef docs = folder->FindChild("docs");
    docs->LoadChildren(true);
    EXPECT_TRUE(ListedArchiveFileSystem() == shared);
    ASSERT_EQ(docs->GetChildCount(), 1);
    EXPECT_EQ(Column(docs->GetChild(0), "Name"), "x.txt");
    EXPECT_EQ(NodeAs<UIFile>(docs->GetChild(0))->GetSize(), 5);

    const UIFileRef second = Top(MakeArchive("second"));
    second->LoadChildren(true);
    EXPECT_FALSE(ListedArchiveFileSystem() == shared);
    ASSERT_EQ(second->GetChildCount(), 1);
    second->GetChild(0)->LoadChildren(true);
    EXPECT_EQ(ChildNames(second->GetChild(0)), (std::set<std::string>{"docs", "more"}));
}

namespace {

// The tests' own file system, mapped by the file-system handler.
Core::MReference<Core::IFileSystem> EntryFS() {
    // The static initialiser runs once, however often the function is called, so the plug-in is
    // loaded a single time. The handler has to be closed after the load, or it would go on with a
    // mapping that does not know entryfs.
    static const bool loaded = [] {
        Core::IPluginHandler::GetInstance()->Load(Core::MString((std::string(Core::GetAppPath()) + "testplugins/uicommon/PEntryFS.so").c_str()));
        Core::CloseFileSystemHandler();  // maps the loaded plug-ins anew on the next request
        return true;
    }();
    (void)loaded;
    return Core::GetFileSystemHandler()->GetFileSystem("entryfs://");
}

}  // namespace

// Each entry is a tab-separated line of name, attributes and size, followed by name=value pairs.
// An entry whose requirement names a path that does not exist gets no node, so missing.txt is
// absent from the expected names while both needs files are there.
TEST(UIFileListingValues, RequirementsIconsAndLabelsOfEntries) {
    CoreTest::TempFolder folder;
    CoreTest::WriteFile(folder / "present", "");
    // Sets the variable that the %CWTEST_UIFILE% entries use; it is expanded before the
    // requirement is checked and before an icon path is stored.
    CoreTest::ScopedEnvironment place("CWTEST_UIFILE", folder.Path().c_str());
    Core::MReference<Core::IFileSystem> fs = EntryFS();
    // Entries stay in the file system between calls, so it is emptied before the test adds its own
    // and again after the listing.
    fs->Command("reset", "");
    for (const std::string& entry : std::vector<std::string>{
             "plain.txt\ta\t3",
             "needs.txt\ta\t1\trequirement=" + folder / "present",
             "needs-var.txt\ta\t1\trequirement=%CWTEST_UIFILE%/present",
             "missing.txt\ta\t1\trequirement=" + folder / "absent",
             "numbered.txt\ta\t1\tIcon=12",
             "drawn.txt\ta\t1\tIcon=%CWTEST_UIFILE%/x.png",
             "kept.txt\ta\t1\tIcon=/icons/y.png",
             "volume\td\t0\tlabel=Data\ttype=CD Drive",
             ".secret\tdh\t0\tDescription=ignored",
         })
        fs->Command("add", entry.c_str());

    XFSNodeRef root(new XFSNode("Sources", NodeRef()));
    root->SetSession(UIFileSessionRef(new UIFileSession()));
    UIFileRef top(new UIFile("entryfs://", NodeRef(root), root->GetSession()));
    top->LoadChildren(true);
    // The nodes have been made by now, so the values checked below are those the nodes hold
    // themselves.
    fs->Command("reset", "");
    EXPECT_EQ(ChildNames(NodeRef(top)), (std::set<std::string>{"plain.txt", "needs.txt", "needs-var.txt", "numbered.txt",
                                                               "drawn.txt", "kept.txt", "volume", ".secret"}));
    auto file = [&](const char* name) { return NodeAs<UIFile>(top->FindChild(name)); };
    EXPECT_EQ(file("plain.txt")->GetSize(), 3);
    // An Icon value that is a number becomes the image index. One that is a path leaves the index
    // at 0 and goes to the IconFile property.
    EXPECT_EQ(file("numbered.txt")->GetIconIndex(), 12);
    EXPECT_EQ(Column(top->FindChild("numbered.txt"), "Icon"), "12");
    EXPECT_EQ(file("drawn.txt")->GetIconIndex(), 0);
    EXPECT_EQ(file("drawn.txt")->GetProperty("IconFile"), Core::MString((folder / "x.png").c_str()));
    EXPECT_EQ(file("kept.txt")->GetProperty("IconFile"), Core::MString("/icons/y.png"));
    EXPECT_EQ(Column(top->FindChild("volume"), "Name"), "Data (volume)");
    EXPECT_EQ(Column(top->FindChild("volume"), "Type"), "Folder");  // only a drive takes the type
    EXPECT_TRUE(file(".secret")->IsHidden());
    // Hidden folders have a picture of their own, 3, where a visible folder shows 1.
    EXPECT_EQ(Column(top->FindChild(".secret"), "Icon"), "3");
    EXPECT_EQ(file(".secret")->GetProperty("Description"), Core::MString(""));  // only for the catalogue's links
}

// The first listing runs with the password cleared and must give no children; the second runs with
// it set and must reach x.txt.
TEST_F(UIFileArchiveListing, AnEncryptedArchiveIsReadWithTheRestorePassword) {
    const Core::MReference<Core::IObject> password = Core::GetObjectRegistry()->Get(Core::RegistryNames::kRestorePwd);
    // The password object is shared through the registry, so what an earlier test left there is
    // cleared first.
    password->SetValue("reset", "");
    const UIFileRef withoutPassword = Top(MakeArchive("locked", "pw-Kestrel"));
    withoutPassword->LoadChildren(true);
    const int childrenWithout = withoutPassword->GetChildCount();
    password->SetValue("password", "pw-Kestrel");
    // A second archive and a new node, so that nothing kept from the failed listing can affect
    // this one.
    const UIFileRef top = Top(MakeArchive("locked2", "pw-Kestrel"));
    top->LoadChildren(true);
    ASSERT_EQ(top->GetChildCount(), 1) << JobTest::ErrorLog();
    const NodeRef folder = top->GetChild(0);
    folder->LoadChildren(true);
    const NodeRef docs = folder->FindChild("docs");
    ASSERT_TRUE(docs.IsValid());
    docs->LoadChildren(true);
    EXPECT_EQ(ChildNames(docs), (std::set<std::string>{"x.txt"}));
    password->SetValue("reset", "");
    EXPECT_EQ(childrenWithout, 0);
}
