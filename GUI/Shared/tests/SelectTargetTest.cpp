// The folder browser over real folders: its answers, cancelling, making a
// folder, one dialog per tree file, and the filter that hides files.
#include "DirFilter.h"
#include "SelectTarget.h"
#include "SelectTargetSupport.h"
#include "UIFile.h"
#include "XFSNode.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace SelectTargetTest;

// Runs the folder browser over a small folder tree made for each case. Browse queues a step with
// WhenReady and then enters BrowseForTarget, so the step runs on the open dialog while the call is
// still waiting, and the value returned is the dialog's answer. Dialogs are kept per tree file and
// outlive a case, along with their last answer. Cases that depend on that answer therefore set it
// first with an OK, or build a dialog of their own.
class SelectTarget : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterIcons();
        std::filesystem::create_directories(folder.Path() + "/a/b");
        // The file sits next to folder b, so a listing of a that shows one child proves that the
        // file was left out.
        std::ofstream(folder.Path() + "/a/note.txt") << "x";
    }

    // BrowseForTarget of treeFile at start, with act run on the dialog.
    Core::MString Browse(const std::string& start, std::function<void(TSelectTarget&)> act,
                         const char* treeFile = "targets.xml") {
        // Must come before the call below, which blocks until the dialog closes. For the same
        // reason act has to close the dialog, or the case never ends.
        WhenReady(std::move(act));
        return UiCommon::BrowseForTarget("Pick", start.c_str(), 40, 30, 999, treeFile);
    }

    CoreTest::TempFolder folder;
};

TEST_F(SelectTarget, OkGivesTheNativePathOfALocalFolderAndTheUrlOfAnyOther) {
    const std::string deep = folder.Path() + "/a/b";
    EXPECT_EQ(Browse(deep, [](TSelectTarget& dialog) {
                  EXPECT_EQ(Current(dialog), QString("b"));
                  EXPECT_EQ(dialog.windowTitle(), QString("Pick"));
                  EXPECT_EQ(dialog.pos(), QPoint(40, 30));
                  dialog.ok->click();
              }).view(),
              deep);
    // This location has no native path, so its URL comes back unchanged.
    EXPECT_EQ(Browse("link://", [](TSelectTarget& dialog) {
                  EXPECT_EQ(Current(dialog), QString("Shortcuts"));
                  dialog.ok->click();
              }, "sources.xml").view(),
              "link://");
}

TEST_F(SelectTarget, TheTreeHidesFilesAndMatchesAStartPathWrittenWithBackslashes) {
    std::string backslashed = folder.Path() + "/a";
    // Turns a path such as /tmp/x/a into \tmp\x\a, which must still lead to the same node.
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    Browse(backslashed, [](TSelectTarget& dialog) {
        ASSERT_EQ(Current(dialog), QString("a"));
        QTreeWidgetItem* a = dialog.tview->currentItem();
        dialog.tview->expandItem(a);
        // Expanding only starts the listing, and the children arrive while the event loop runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return a->childCount() == 1; }));
        QTest::qWait(250);  // the listing's remaining passes would add the file here
        ASSERT_EQ(a->childCount(), 1);
        EXPECT_EQ(a->child(0)->text(0), QString("b"));
        dialog.cancel->click();
    });
}

TEST_F(SelectTarget, CancelEscapeAndClosingGiveNothing) {
    const std::string a = folder.Path() + "/a";
    // Gives the dialog an answer to remember, so the empty result of the cancel that follows
    // cannot just be a dialog that never had one.
    ASSERT_EQ(Browse(a, [](TSelectTarget& dialog) { dialog.ok->click(); }).view(), a);
    EXPECT_EQ(Browse(a, [](TSelectTarget& dialog) { dialog.cancel->click(); }).view(), "");
    ASSERT_EQ(Browse(a, [](TSelectTarget& dialog) { dialog.ok->click(); }).view(), a);
    // The key goes to the tree, which normally has the focus, and must still cancel the dialog.
    EXPECT_EQ(Browse(a, [](TSelectTarget& dialog) { QTest::keyClick(dialog.tview, Qt::Key_Escape); }).view(), "");
    TSelectTarget* shown = nullptr;
    ASSERT_EQ(Browse(a, [&](TSelectTarget& dialog) {
                  // The pointer may be used after Browse returns because the dialog for this tree
                  // file is kept.
                  shown = &dialog;
                  dialog.ok->click();
              }).view(),
              a);
    EXPECT_EQ(Browse(a, [](TSelectTarget& dialog) { dialog.close(); }).view(), "");
    EXPECT_EQ(shown->State().selected_path.view(), a);  // closing keeps the last answer
    // Return pressed in the tree acts as OK.
    EXPECT_EQ(Browse(a, [](TSelectTarget& dialog) { QTest::keyClick(dialog.tview, Qt::Key_Return); }).view(), a);
}

TEST_F(SelectTarget, OkWithoutSelectionRepeatsTheLastAnswerAndOnAGroupDoesNothing) {
    const std::string a = folder.Path() + "/a";
    ASSERT_EQ(Browse(a, [](TSelectTarget& dialog) { dialog.ok->click(); }).view(), a);
    EXPECT_EQ(Browse("", [](TSelectTarget& dialog) {
                  dialog.tview->setCurrentItem(dialog.tview->topLevelItem(0));  // the tree file's group
                  // A group stands for no folder, so OK is ignored and the dialog stays open for
                  // the second try.
                  dialog.ok->click();
                  EXPECT_TRUE(dialog.isVisible());
                  dialog.tview->setCurrentItem(nullptr);
                  // Without a current item OK does close the dialog, and selected_path still holds
                  // the earlier answer.
                  dialog.ok->click();
              }).view(),
              a);
}

TEST_F(SelectTarget, OkWithoutSelectionTheFirstTimeAnswersNothing) {
    // The shared dialog may remember an answer from another case, so this one uses its own.
    // WhenReady finds it all the same, since it looks for the active modal window.
    TSelectTarget fresh("targets.xml");
    WhenReady([](TSelectTarget& dialog) {
        dialog.tview->setCurrentItem(nullptr);
        dialog.ok->click();
    });
    // The dialog counts as accepted even though there is no path to give.
    EXPECT_EQ(fresh.exec(), 1);
    EXPECT_EQ(fresh.State().selected_path.view(), "");
}

TEST_F(SelectTarget, AStartPathThatMatchesNothingLeavesTheSelection) {
    Browse(folder.Path() + "/a/b", [&](TSelectTarget& dialog) {
        ASSERT_EQ(Current(dialog), QString("b"));
        // The first path should match nothing, while the second matches as far as folder a and
        // fails only at its last part. Neither may move the selection, not even to the nearest
        // parent.
        for (const std::string& nowhere : {std::string("/no/such/place/at/all"), folder.Path() + "/a/none"}) {
            dialog.State().start_path = nowhere.c_str();
            // Runs the jump directly instead of waiting for the timer.
            dialog.jumptoTimer();
            dialog.State().view_handler->DoUpdate();  // what the tree queued reaches the control
            EXPECT_EQ(Current(dialog), QString("b")) << nowhere;
        }
        dialog.cancel->click();
    });
}

TEST_F(SelectTarget, EachTreeFileHasADialogOfItsOwnAndOnlyTargetsOffersCreateFolder) {
    TSelectTarget* targets = nullptr;
    TSelectTarget* sources = nullptr;
    Browse("", [&](TSelectTarget& dialog) { targets = &dialog, dialog.cancel->click(); });
    Browse("", [&](TSelectTarget& dialog) { sources = &dialog, dialog.cancel->click(); }, "sources.xml");
    TSelectTarget* again = nullptr;
    Browse("", [&](TSelectTarget& dialog) { again = &dialog, dialog.cancel->click(); });
    EXPECT_NE(targets, sources);
    EXPECT_EQ(targets, again);
    EXPECT_FALSE(targets->create->isHidden());
    EXPECT_TRUE(sources->create->isHidden());
    // The tree file's name is compared with its case, so Targets.xml does not get the button.
    TSelectTarget otherCase("Targets.xml");
    EXPECT_TRUE(otherCase.create->isHidden());
}

TEST_F(SelectTarget, CreateFolderMakesOneNewFolderAndSelectsIt) {
    const std::string a = folder.Path() + "/a";
    EXPECT_EQ(Browse(a, [&](TSelectTarget& dialog) {
                  // Taken before the clicks, because the current item moves to the new folder
                  // later.
                  QTreeWidgetItem* item = dialog.tview->currentItem();
                  dialog.create->click();
                  dialog.create->click();  // the same node again: nothing more
                  EXPECT_TRUE(std::filesystem::is_directory(a + "/New Folder"));
                  // The folder exists on disk at once, but selecting it is left to the jump timer,
                  // so the case waits for the selection.
                  EXPECT_TRUE(dialog.jumpto->isActive());
                  EXPECT_TRUE(QTest::qWaitFor([&] { return Current(dialog) == "New Folder"; }));
                  int made = 0;
                  // Counts the children by name, as a second click that made another node would
                  // show up here.
                  for (int i = 0; i < item->childCount(); ++i) made += item->child(i)->text(0) == "New Folder";
                  EXPECT_EQ(made, 1);
                  // The new folder is selected by now, yet closing without OK still answers
                  // nothing.
                  dialog.close();
              }).view(),
              "");
}

TEST_F(SelectTarget, AFolderThatCannotBeMadeAddsNoNodeAndKeepsTheAnswer) {
    const std::string a = folder.Path() + "/a";
    ASSERT_EQ(Browse(a, [](TSelectTarget& dialog) { dialog.ok->click(); }).view(), a);
    std::filesystem::create_directories(folder.Path() + "/gone");
    Browse(folder.Path() + "/gone", [&](TSelectTarget& dialog) {
        ASSERT_EQ(Current(dialog), QString("gone"));
        QTreeWidgetItem* item = dialog.tview->currentItem();
        // The tree still shows the folder after it is replaced by a file of the same name, so
        // making a folder inside it must fail on disk.
        std::filesystem::remove(folder.Path() + "/gone");
        std::ofstream(folder.Path() + "/gone") << "now a file";
        dialog.create->click();
        // No jump is started, since there is no new node to select.
        EXPECT_FALSE(dialog.jumpto->isActive());
        EXPECT_EQ(item->childCount(), 0);
        EXPECT_EQ(dialog.State().selected_path.view(), a);
        dialog.close();
    });
}

TEST(DirFilter, ShowsGroupsAndFoldersOnly) {
    const XFSNodeRef group(new XFSNode("group", NodeRef()));
    const UIFileRef folder(new UIFile("file:///tmp", NodeRef(group), UIFileSessionRef(new UIFileSession)));
    const UIFileRef file(new UIFile("a.txt", NodeRef(folder), UIFileSessionRef()));
    // Being a UIFile is not enough to pass: the folder flag decides, and clearing it hides the
    // node.
    file->SetFolder(false);
    const NodeRef plain(new MDomainObjectImplDefault("plain", NodeRef()));
    DirFilter filter;
    EXPECT_TRUE(filter.Accept(NodeRef(group)));
    EXPECT_TRUE(filter.Accept(NodeRef(folder)));
    EXPECT_FALSE(filter.Accept(NodeRef(file)));
    EXPECT_FALSE(filter.Accept(plain));
    group->UnloadChildren();
}

TEST(SelectTargetState, NeedsItsDialog) {
    try {
        MSelectTargetForm state(nullptr);
        FAIL() << "no failure";
    } catch (const Core::Exception& failure) {
        // Searching backwards from position 0 can match only at the start, so 0 means the message
        // begins with this text; the rest of it is free.
        EXPECT_EQ(failure.Message().rfind("81540385,form null", 0), 0u) << failure.Message();
    }
}

}  // namespace
