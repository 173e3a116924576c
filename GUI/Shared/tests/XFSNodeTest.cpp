// The offered trees: node kinds, columns, the root rename and the written form.
#include "JobTestSupport.h"
#include "NodeKind.h"
#include "TempFolder.h"
#include "UIFileTestSupport.h"
#include "XFSNode.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace JobTest;
using FileTreeTest::Column;

namespace {

// Loads text below a fresh root called "top" and returns that root. The text's own root group is
// then its child, found under name and not under the name attribute in the text. The session is
// set before loading, because the tests expect the loaded nodes to share it.
XFSNodeRef LoadTree(const std::string& text, const char* name = "Sources") {
    XFSNodeRef root(new XFSNode("top", NodeRef()));
    root->SetSession(UIFileSessionRef(new UIFileSession()));
    LoadXFS(root, Core::MReference<Core::IByteStream>(Stream(text)), name);
    return root;
}

}  // namespace

TEST(XFSNode, ATreeFileGivesGroupsAndFileEntries) {
    ::setenv("CW_XFS_ICONS", "/icons", 1);
    XFSNodeRef root = LoadTree(
        "<?xml version=\"1.0\"?>\r\n"
        "<node type=\"root\" name=\"Backup Source\">\r\n"
        "  <node name=\"Shortcuts\" target=\"link://\" sort=\"2\" icon=\"%CW_XFS_ICONS%/s.png\"/>\r\n"
        "  <node name=\"Home\" target=\"/home\"/>\r\n"
        "  <node name=\"Agents\" sort=\"3\" icon=\"%CW_XFS_ICONS%/a.png\">\r\n"
        "    <node name=\"Mail\" icon=\"7\"/>\r\n"
        "  </node>\r\n"
        "  <node name=\"Plain\"/>\r\n"
        "  <node name=\"G\" icon=\"%CW_XFS_ICONS%/g\"/>\r\n"
        "</node>\r\n");
    NodeRef top = root->FindChild("Sources");
    ASSERT_TRUE(top.IsValid());
    EXPECT_EQ(Column(top, "Name"), "Backup Source");
    // The text gives the root group no icon, so "22" comes from the loader; the "Backup Target"
    // tree below expects "29".
    EXPECT_EQ(Column(top, "Icon"), "22");
    EXPECT_TRUE(NodeAs<XFSNode>(top)->GetSession() == root->GetSession());

    // A node with a target becomes a file entry that is looked up by its URL, and its name
    // attribute shows in the Name column.
    auto* shortcuts = NodeAs<UIFile>(top->FindChild("link://"));
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_EQ(Column(top->FindChild("link://"), "Name"), "Shortcuts");
    EXPECT_EQ(shortcuts->GetProperty("Sort"), Core::MString("2"));
    EXPECT_EQ(shortcuts->GetProperty("IconFile"), Core::MString("/icons/s.png"));
    EXPECT_TRUE(shortcuts->GetSession() == root->GetSession());
    EXPECT_TRUE(top->FindChild("file:///home").IsValid());  // no "://": a file URL

    NodeRef agents = top->FindChild("Agents");
    // The .png path written for Agents reads back as "28", while G, whose path has no .png, keeps
    // its text.
    EXPECT_EQ(Column(agents, "Icon"), "28");
    EXPECT_EQ(Column(agents, "Sort"), "3");
    // An icon written as a number is passed through.
    EXPECT_EQ(Column(agents->FindChild("Mail"), "Icon"), "7");
    NodeRef plain = top->FindChild("Plain");
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(Column(plain, "Name"), "Plain");
    // Attributes left out of the text read as "" for Sort and "1" for Icon, and an unknown column
    // answers "" instead of raising.
    EXPECT_EQ(Column(plain, "Sort"), "");
    EXPECT_EQ(Column(plain, "Icon"), "1");
    EXPECT_EQ(Column(plain, "Other"), "");
    // Neither call may change a loaded group: its value stays empty and its name stays "Plain".
    plain->SetValue("x");
    plain->Command("rename", "y");
    EXPECT_EQ(plain->GetValue().Length(), 0);
    EXPECT_EQ(plain->GetName(), Core::MString("Plain"));

    // A group's icon with "%" stays as written.
    EXPECT_EQ(Column(top->FindChild("G"), "Icon"), "%CW_XFS_ICONS%/g");
}

TEST(XFSNode, TargetAndRestoreGroupsHaveTheirIcons) {
    XFSNodeRef root = LoadTree(
        "<node type=\"root\" name=\"Backup Target\">"
        "<node type=\"r\" name=\"My Restore Source\"/>"
        "</node>");
    NodeRef top = root->FindChild("Sources");
    EXPECT_EQ(Column(top, "Icon"), "29");
    // This group is found under its type, "r", where the untyped groups of the first test are
    // found under their names.
    EXPECT_EQ(Column(top->FindChild("r"), "Icon"), "29");
}

TEST(XFSNode, AFileWithoutARootGroupFailsAfterMakingItsNodes) {
    XFSNodeRef root(new XFSNode("top", NodeRef()));
    const std::string failure = FailureText(
        [&] { LoadXFS(root, Core::MReference<Core::IByteStream>(Stream("<node name=\"A\"/>")), "S"); });
    EXPECT_TRUE(Holds(failure, "46347730,") && Holds(failure, "Null reference")) << failure;
    // A failed load is not rolled back: the node made before the error stays below the root.
    EXPECT_TRUE(root->FindChild("A").IsValid());
}

TEST(XFSNode, SaveWritesOneLinePerGroup) {
    XFSNodeRef root(new XFSNode("R", NodeRef()));
    // Adding "A/B" makes the missing parent A as well, which is why the output nests B inside A.
    root->AddNode(Core::MPathString("A/B"), "ignored");
    root->AddNode(Core::MPathString("C"), "");
    // The file entry has the root as its parent, yet no line for it is expected in the output.
    Core::MReference<UIFile>(new UIFile(Core::MURLString("link://"), NodeRef(root), {}));
    Core::MReference<MemoryStream> out = Stream();
    SaveXFS(root, Core::MReference<Core::IByteStream>(out));
    // A group with child groups gets an opening and a closing line, a leaf one self-closed line.
    // The element is _root at each level, and nothing is indented.
    EXPECT_EQ(out->Data(),
              "<_root name=\"R\">\r\n"
              "<_root name=\"A\">\r\n"
              "<_root name=\"B\"/>\r\n"
              "</_root>\r\n"
              "<_root name=\"C\"/>\r\n"
              "</_root>\r\n");
    EXPECT_TRUE(Holds(FailureText([&] { SaveXFS(XFSNodeRef(), Core::MReference<Core::IByteStream>(Stream())); }),
                      "19756898,17905200,Tree root is null"));
}

TEST(XFSNode, TheShippedTreesLoad) {
    // The file name serves both as the path to read and as the name the loaded tree is found
    // under.
    for (const char* tree : {"sources.xml", "targets.xml"}) {
        XFSNodeRef root = LoadTree(CoreTest::ReadFile(tree), tree);  // tests run in the program folder
        EXPECT_TRUE(root->FindChild(tree).IsValid()) << tree;
    }
}
