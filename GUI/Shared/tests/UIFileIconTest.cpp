// The pictures of file-tree nodes: one image per look of an extension, the
// icon source asked until ten files matched, the pending list's limit, and
// the comparison and reduction of icons.
#include "UIFileLoadDetails.h"
#include "UIFileTestSupport.h"
#include "kit/ImageList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using FileTreeTest::Column;

namespace {

// Nodes of files below a top-level node, drawn from a list that already
// holds the plain images the trees begin with.
class UIFileIcons : public ::testing::Test {
protected:
    // The three grey images take indices 0 to 2, so the first image a test causes to be added gets
    // index 3. The icon source belongs to the loader's single instance, and the lambda stands in
    // for the real one and notes every path it is asked for.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) images_.Add(Solid(Qt::gray));
        UIFile_LoadDetails::Instance().SetIconSource([this](const Core::MString& path) {
            asked_.emplace_back(path.view());
            const std::string name(path.view());
            // Two different colours for .exe paths let files of one extension have unlike icons;
            // the other paths share green.
            if (name.find(".exe") != std::string::npos) return Solid(name.find("one") != std::string::npos ? Qt::red : Qt::blue);
            return Solid(Qt::green);
        });
    }
    // The loader outlives the fixture and its source captures this, so without putting
    // MakeIconBitmap back a later test would call into a destroyed object.
    void TearDown() override { UIFile_LoadDetails::Instance().SetIconSource(MakeIconBitmap); }

    static QImage Solid(Qt::GlobalColor colour) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // The node is made with an empty session handle, yet its images land in images_, the list of
    // the session that its parent top_ was given.
    UIFileRef File(const std::string& name) {
        UIFileRef file(new UIFile(name.c_str(), NodeRef(top_), UIFileSessionRef()));
        file->SetFolder(false);
        return file;
    }

    // Declared before session_, which keeps its address, so the list is built first and destroyed
    // last.
    Kit::ImageList images_;
    UIFileSessionRef session_{new UIFileSession(&images_)};
    XFSNodeRef root_{new XFSNode("Sources", NodeRef())};
    UIFileRef top_{new UIFile("file:///data", NodeRef(root_), session_)};
    std::vector<std::string> asked_;
};

}  // namespace

// note0.txt adds image 3, and note1.txt to note10.txt each ask and match it: 1 + 10 = 11 requests.
// The other nine files take index 3 without asking.
TEST_F(UIFileIcons, OneImageServesAnExtensionOnceTenFilesShowedIt) {
    std::vector<UIFileRef> files;
    for (int i = 0; i < 20; ++i) files.push_back(File("note" + std::to_string(i) + ".txt"));
    for (const UIFileRef& file : files) file->LoadDetails();
    EXPECT_EQ(images_.Count(), 4);
    EXPECT_EQ(asked_.size(), 11u);
    EXPECT_EQ(asked_.front(), "/data/note0.txt");
    for (const UIFileRef& file : files) EXPECT_EQ(Column(NodeRef(file), "Icon"), "3");
    files.front()->LoadDetails();  // once per node
    EXPECT_EQ(asked_.size(), 11u);
}

// Red for one.exe becomes image 3; blue for two.exe differs from it and becomes image 4.
TEST_F(UIFileIcons, FilesOfOneExtensionWithOtherIconsAddAnImageEach) {
    UIFileRef one = File("one.exe");
    UIFileRef two = File("two.exe");
    one->LoadDetails();
    two->LoadDetails();
    EXPECT_EQ(images_.Count(), 5);
    EXPECT_EQ(one->GetIconIndex(), 3);
    EXPECT_EQ(two->GetIconIndex(), 4);
    // three.exe is blue and matches the image of two.exe, so index 4 is used again. Compared with
    // the red of one.exe it would have added a sixth image.
    UIFileRef three = File("three.exe");  // the cache follows the latest
    three->LoadDetails();
    EXPECT_EQ(three->GetIconIndex(), 4);
    EXPECT_EQ(images_.Count(), 5);
}

TEST_F(UIFileIcons, NamesWithoutAThreeLetterExtensionAndFoldersKeepTheirPicture) {
    UIFileRef readme = File("readme");
    UIFileRef page = File("page.html");
    // This name does end in three letters after a dot, so being a folder is what keeps the source
    // from being asked.
    UIFileRef folder = File("Docs.old");
    folder->SetFolder(true);
    for (const UIFileRef& node : {readme, page, folder}) node->LoadDetails();
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(readme->GetIconIndex(), 0);
    EXPECT_EQ(page->GetIconIndex(), 0);
    EXPECT_EQ(Column(NodeRef(folder), "Icon"), "1");

    // Items of the mail client's tree take no icon of their type.
    UIFileRef mailTop(new UIFile("file:///Agents/Microsoft Outlook", NodeRef(root_), session_));
    // The extension has three letters and the node is a file, so only its place in this tree
    // prevents a request.
    UIFileRef item(new UIFile("hello.msg", NodeRef(mailTop), UIFileSessionRef()));
    item->SetFolder(false);
    item->LoadDetails();
    EXPECT_TRUE(asked_.empty());
}

TEST_F(UIFileIcons, MyComputerGetsItsOwnPicture) {
    UIFileRef computer(new UIFile("file://", NodeRef(root_), session_));
    computer->SetAltName("My Computer");
    computer->LoadDetails();
    // images_ holds just indices 0 to 2 here, so 5 is a fixed index and not the place of an added
    // image.
    EXPECT_EQ(computer->GetIconIndex(), 5);
    EXPECT_EQ(Column(NodeRef(computer), "Icon"), "5");
    EXPECT_TRUE(asked_.empty());
}

// With first, 31 nodes are added and the list keeps 30. The one pushed out loses its requested
// mark, so it no longer counts as a node whose details are on the way.
TEST_F(UIFileIcons, TheOldestOfMoreThanThirtyPendingNodesGivesWay) {
    UIFile_LoadDetails& loader = UIFile_LoadDetails::Instance();
    UIFileRef first = File("first.pnd");
    first->LoadDetails();
    ASSERT_TRUE(first->DetailsRequested());
    loader.AddPending(first);
    for (int i = 0; i < 30; ++i) loader.AddPending(File("queued" + std::to_string(i) + ".pnd"));
    EXPECT_EQ(loader.PendingCount(), 30u);
    EXPECT_FALSE(first->DetailsRequested());
    // Emptying the list also keeps the loader from holding nodes whose session points to images_
    // after the fixture is gone.
    loader.LoadPending();
    EXPECT_EQ(loader.PendingCount(), 0u);
}

// On a little-endian machine an RGB32 pixel lies in memory as blue, green, red and a filler byte,
// so the even bytes are blue and red. Pixel 3 starts at byte 12, which puts its blue at 12, green
// at 13 and red at 14. Pixel 11 has its red at byte 46, and pixel 12 starts at 48, just past the
// 12 * 4 bytes compared.
TEST(UIFileIconLooks, IconsMatchByEverySecondByteOfTheFirstTwelvePixelsOfRowEight) {
    QImage base(16, 16, QImage::Format_RGB32);
    base.fill(QColor(10, 20, 30));
    struct Change {
        const char* label;
        int x, y;
        QColor colour;
        bool same;
    };
    const Change changes[] = {
        {"green of a compared pixel", 3, 8, QColor(10, 99, 30), true},  // odd bytes are not compared
        {"blue of a compared pixel", 3, 8, QColor(10, 20, 99), false},
        {"red of a compared pixel", 11, 8, QColor(99, 20, 30), false},
        {"pixel past the twelfth", 12, 8, QColor(99, 99, 99), true},
        {"another row", 3, 7, QColor(99, 99, 99), true},
    };
    for (const Change& c : changes) {
        // Each change starts from the unchanged base, so every row of the table tests one
        // difference alone.
        QImage other = base.copy();
        other.setPixelColor(c.x, c.y, c.colour);
        EXPECT_EQ(SameIcon(base, other), c.same) << c.label;
    }
    EXPECT_FALSE(SameIcon(base, QImage()));
}

TEST(UIFileIconLooks, IconPathsAreCheckedBeforeTheTypeIsLookedUp) {
    EXPECT_TRUE(MakeIconBitmap("ab").isNull());
    const std::string failure = JobTest::FailureText([] { MakeIconBitmap(std::string(3840, 'x').c_str()); });
    // rfind from position 0 can match only at the start, so the text after "path too long" is free
    // to vary.
    EXPECT_EQ(failure.rfind("18770674,48397506,path too long", 0), 0u) << failure;
    const QImage icon = MakeIconBitmap("/data/x.txt");  // null where the theme has no icon for text
    if (!icon.isNull()) {
        EXPECT_EQ(icon.size(), QSize(16, 16));
    }
}
