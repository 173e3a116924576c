// The tree view over a QTreeWidget.
#include "ItemRoles.h"
#include "MTreeView.h"
#include "MViewHandlerImpl.h"
#include "QtViewSupport.h"
#include "RecordingView.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace ViewTest;

namespace {

using TreeViewRef = Core::MReference<MTreeView>;

// A real QTreeWidget with a view on top, mostly without a handler, so that calls to the view show
// their effect at once. Objects go in through SetRoot and Update, and the tests read the items
// back as text: "root(a,b)" is an item with two children. What the user does in the control comes
// out as loads and commands recorded by the nodes, or as the current object of a parent view. The
// control is declared before the view, which keeps working with it until its own end.
class TreeView : public ::testing::Test {
protected:
    QTreeWidget control;
    TreeViewRef view{new MTreeView(&control)};
    TestNodeRef root = Make("root");

    // Walks down from the first top-level item by caption, so "folder/a" is relative to the root
    // item and "" is the root item itself. A missing step gives null, which the remaining steps
    // carry through to the result. Among equal captions the last one wins.
    QTreeWidgetItem* ItemOf(const char* path) {
        QTreeWidgetItem* item = control.topLevelItem(0);
        for (const std::string& name : Split(path)) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; item != nullptr && i < item->childCount(); ++i)
                if (item->child(i)->text(0).toStdString() == name) next = item->child(i);
            item = next;
        }
        return item;
    }

private:
    // An empty path gives no parts, and a slash at the end adds none: "a/" is just "a".
    static std::vector<std::string> Split(const std::string& path) {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start < path.size()) {
            const size_t end = path.find('/', start);
            parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return parts;
    }
};

}  // namespace

TEST_F(TreeView, SiblingsGoInLowerCasedSortKeyOrderAndNeverMove) {
    view->SetRoot(root);
    for (const char* name : {"a", "b", "c", "B"}) view->Update(Make(name, root));
    // "B" is compared as "b" and, arriving last, goes before the "b" already there.
    EXPECT_EQ(Shape(control), "root(a,B,b,c)");

    TestNodeRef numbers = Make("numbers", root);
    view->Update(numbers);
    for (const char* name : {"9", "10"}) view->Update(Make(name, numbers));
    TestNodeRef sorted = Make("zzz", numbers);
    sorted->SetColumn("Sort", "0");
    view->Update(sorted);
    // Keys compare as text, so "10" comes before "9", and the Sort column "0" puts zzz ahead of
    // both in spite of its name.
    EXPECT_EQ(ShapeOf(ItemOf("numbers")), "numbers(zzz,10,9)");

    // The new caption shows, but the item keeps its first place although "zzzz" would now sort
    // last. The place is chosen once, when the item is made.
    sorted->SetColumn("Name", "renamed");
    sorted->SetColumn("Sort", "zzzz");
    view->Update(sorted);
    view->Update(sorted);
    EXPECT_EQ(ShapeOf(ItemOf("numbers")), "numbers(renamed,10,9)");
}

// Many siblings in every order of arrival end up in key order; a newcomer
// goes before the siblings of an equal key.
TEST_F(TreeView, SiblingsArrivingInAnyOrderEndInKeyOrder) {
    view->SetRoot(root);
    std::vector<int> order(300);
    for (int i = 0; i < 300; ++i) order[i] = i;
    const std::vector<std::pair<const char*, std::vector<int>>> arrivals = {
        {"ascending", order},
        {"descending", std::vector<int>(order.rbegin(), order.rend())},
        {"shuffled", [&] {
             std::vector<int> shuffled = order;
             // A fixed seed repeats the same shuffle in every run with the same library.
             std::mt19937 random(21);
             std::shuffle(shuffled.begin(), shuffled.end(), random);
             return shuffled;
         }()}};
    for (const auto& [name, arrival] : arrivals) {
        TestNodeRef folder = Make(name, root);
        view->Update(folder);
        for (int number : arrival) {
            char text[8];
            // Zero padding makes text order equal number order: "009" sorts before "010", while a
            // bare "9" would come after "10".
            std::snprintf(text, sizeof text, "%03d", number);
            view->Update(Make(text, folder));
        }
        QTreeWidgetItem* item = ItemOf(name);
        // Stops the test here on a wrong count, since the loop below would otherwise ask for
        // children that do not exist.
        ASSERT_EQ(item->childCount(), 300) << name;
        for (int i = 0; i < 300; ++i) ASSERT_EQ(item->child(i)->text(0).toInt(), i) << name;
    }
    TestNodeRef same = Make("same", root);
    view->Update(same);
    for (const char* caption : {"first", "second", "third"}) {
        TestNodeRef node = Make(caption, same);
        node->SetColumn("Sort", "k");
        view->Update(node);
    }
    EXPECT_EQ(ShapeOf(ItemOf("same")), "same(third,second,first)");
}

TEST_F(TreeView, ImagesComeFromTheIconAndStateIconColumns) {
    view->SetRoot(root);
    // Columns are the icon text, the image and the selected image. Text without a number gives -1
    // and 0. Icons 0 and 3 take the next image when selected, 1 and 4, while 4 and 12 keep their
    // own.
    const std::vector<std::tuple<const char*, int, int>> table = {
        {"", -1, 0}, {"x", -1, 0}, {"0", 0, 1}, {"3", 3, 4}, {"4", 4, 4}, {"12", 12, 12}};
    for (const auto& [icon, image, selected] : table) {
        TestNodeRef node = Make("n", root);
        node->SetColumn("Icon", icon);
        node->SetColumn("StateIcon", icon);
        view->Update(node);
        QTreeWidgetItem* item = ItemOf("")->child(0);  // among equal keys a new item goes first
        EXPECT_EQ(item->data(0, ItemRole::ImageIndex).toInt(), image) << icon;
        EXPECT_EQ(item->data(0, ItemRole::SelectedIndex).toInt(), selected) << icon;
        EXPECT_EQ(item->data(0, ItemRole::StateIndex).toInt(), image) << icon;
        EXPECT_EQ(item->data(0, ItemRole::ObjectId).toInt(), node->GetId32());
    }
}

TEST_F(TreeView, OnlyObjectsUnderShownParentsGetItems) {
    EXPECT_NO_THROW(view->Update(root));  // no root yet: nothing happens
    EXPECT_EQ(control.topLevelItemCount(), 0);

    TestNodeRef top = Make("top");
    TestNodeRef middle = Make("middle", top);
    view->SetRoot(middle);  // a root with a parent still gets a top-level item
    EXPECT_EQ(Shape(control), "middle");
    // Neither the parent of the root nor an object without a parent hangs below a shown item, so
    // both are passed over without a failure.
    view->Update(top);
    view->Update(Make("stranger"));
    TestNodeRef child = Make("child", middle);
    TestNodeRef early = Make("early", child);
    view->Update(early);  // its parent has no item yet: not shown, not remembered
    EXPECT_EQ(Shape(control), "middle");
    view->Update(child);
    EXPECT_EQ(Shape(control), "middle(child)");
    // The same object is accepted now that child has an item; it had to be sent again, because the
    // first attempt left nothing behind.
    view->Update(early);
    EXPECT_EQ(Shape(control), "middle(child(early))");
    // Hiding the root does not take its item out of the tree: after the refresh the shape still
    // starts with middle.
    view->HideRoot();
    view->Refresh();
    EXPECT_EQ(Shape(control), "middle(child(early))");
}

TEST_F(TreeView, FiltersHideAnObjectAndEverythingBelowIt) {
    TestNodeRef folder = Make("folder", root);
    Make("inner", folder);
    Make("other", root);
    // The filter names only folder; inner disappears because its parent got no item.
    view->AddFilter(Refusing("folder"));
    view->SetRoot(root);
    EXPECT_EQ(Shape(control), "root(other)");
    // SetFilter replaces the earlier filter. With the root itself refused, nothing is left to hang
    // items on.
    view->SetFilter(Refusing("root"));
    view->Refresh();
    EXPECT_EQ(Shape(control), "");
}

TEST_F(TreeView, TheFirstTwoLevelsOpenAsTheirObjectsArrive) {
    view->SetRoot(root);
    TestNodeRef child = Make("child", root);
    view->Update(child);
    EXPECT_TRUE(ItemOf("")->isExpanded());
    // Each entry is the flag of one load request, true meaning at once.
    EXPECT_EQ(root->Loads(), (std::vector<bool>{true, true}));  // the refresh, then the expansion
    TestNodeRef grandchild = Make("grandchild", child);
    view->Update(grandchild);
    EXPECT_TRUE(ItemOf("child")->isExpanded());
    EXPECT_EQ(child->Loads(), std::vector<bool>{true});
    view->Update(Make("deep", grandchild));
    // Root and child opened when their first child arrived; grandchild, one level further down,
    // stays closed even with a child.
    EXPECT_FALSE(ItemOf("child/grandchild")->isExpanded());
}

// Collapsing unloads the children of the children, whose items go when the
// removals come through the handler; expanding asks for the children now.
TEST_F(TreeView, CollapsingUnloadsTwoLevelsDownAndExpandingLoads) {
    Core::MReference<MViewHandlerImpl> handler(new MViewHandlerImpl);
    handler->AddView(view);
    TestNodeRef folder = Make("folder", root);
    TestNodeRef sub = Make("sub", Make("a", folder));
    // Makes b only on a request to load at once, and only if it is not there yet, so opening
    // folder repeatedly does not pile up copies.
    folder->loader = [](TestNode& self, bool now) {
        if (now && !self.FindChild("b").IsValid()) Make("b", NodeRef(self.GetReference()))->Update(NodeRef());
    };
    handler->SetRoot(root);
    handler->DoUpdate();
    // b is made while folder opens, so a further pass is needed to bring it into the tree.
    handler->DoUpdate();
    EXPECT_EQ(Shape(control), "root(folder(a(sub),b))");  // folder opened by itself and loaded b

    // This item is below the two levels that open by themselves, so the test opens it by hand.
    ItemOf("folder/a")->setExpanded(true);
    ItemOf("folder")->setExpanded(false);
    EXPECT_FALSE(ItemOf("folder/a")->isExpanded());
    // Closing folder unloads what is below a, not a itself, so folder can still be opened again.
    // The item of sub stays until the handler passes on its removal.
    EXPECT_FALSE(sub->IsValid());
    EXPECT_EQ(Shape(control), "root(folder(a(sub),b))");
    handler->DoUpdate();
    EXPECT_EQ(Shape(control), "root(folder(a,b))");

    const size_t loads = folder->Loads().size();
    ItemOf("folder")->setExpanded(true);
    EXPECT_EQ(folder->Loads().size(), loads + 1);
    EXPECT_TRUE(folder->Loads().back());
}

TEST_F(TreeView, AStateImageClickSendsStateAfterTenMilliseconds) {
    TestNodeRef node = Make("node", root);
    node->SetColumn("StateIcon", "1");
    TestNodeRef plain = Make("plain", root);
    view->SetRoot(root);
    // The control must be laid out before item rectangles mean anything for the clicks below.
    ShowAndSettle(control);
    const QRect cell = control.visualItemRect(ItemOf("node"));
    const QPoint onState = StateImageRect(cell).center();
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(control.viewport(), Qt::RightButton, {}, onState);
    // The wait happens while the click is being handled, so the time is already up when mouseClick
    // returns.
    EXPECT_GE(timer.elapsed(), 10);
    QTest::mouseClick(control.viewport(), Qt::MiddleButton, {}, onState);
    QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, onState);
    // This click and the next two must send nothing: one at the right end of the row, away from
    // the state image, one where plain has no state image, and one near the lower edge, below the
    // items.
    QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
    const QRect plainCell = control.visualItemRect(ItemOf("plain"));
    QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, StateImageRect(plainCell).center());
    QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, QPoint(5, control.viewport()->height() - 5));
    // The middle button counts as a right click.
    EXPECT_EQ(node->Commands(), (std::vector<std::string>{"state:right", "state:right", "state:left"}));
    EXPECT_TRUE(plain->Commands().empty());
}

TEST_F(TreeView, AnEditSendsRenameWithTheTypedText) {
    TestNodeRef node = Make("node", root);
    view->SetRoot(root);
    ShowAndSettle(control);
    for (const char* typed : {"new name", ""}) {
        control.editItem(ItemOf("")->child(0));
        auto* editor = control.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's item delegate commits the text from a queued call after Return, so the events have
        // to run before the next round.
        QApplication::processEvents();
        // processEvents alone may leave the closed editor waiting for deletion, and the next
        // findChild could then return the old one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
    }
    // An empty name is sent like any other; the view leaves the decision to the object.
    EXPECT_EQ(node->Commands(), (std::vector<std::string>{"rename:new name", "rename:"}));
    view->Update(node);  // the object's answer shows again
    EXPECT_EQ(ItemOf("")->child(0)->text(0).toStdString(), "node");
}

TEST_F(TreeView, SelectionGoesToTheParentViewAndComesBack) {
    Core::MReference<MViewHandlerImpl> parent(new MViewHandlerImpl);
    RecordingViewRef other = NewRecordingView();
    TestNodeRef a = Make("a", root);
    TestNodeRef b = Make("b", root);
    view->SetRoot(root);
    EXPECT_EQ(view->GetSelected()->Count(), 0);
    // Without a parent view there is nobody to pass the choice to, which fails, yet the control
    // keeps the item as chosen.
    const std::string text = FailureText([&] { control.setCurrentItem(ItemOf("b")); view->OnChange(ItemOf("b")); });
    EXPECT_TRUE(Holds(text, "Null reference")) << text;
    EXPECT_TRUE(view->GetCurrent() == NodeRef(b));

    parent->AddView(view);
    parent->AddView(other);
    control.setCurrentItem(ItemOf("a"));
    EXPECT_TRUE(parent->GetCurrent() == NodeRef(a));
    // A single entry shows that the choice reaches the sibling view once and is not sent round
    // again when it comes back to this view.
    EXPECT_EQ(other->trail, (std::vector<std::string>{"S:a"}));
    EXPECT_TRUE(view->GetCurrent() == NodeRef(a));
    // An object without an item is ignored and the old choice stays; only a null object is a
    // failure.
    view->DoSelect(Make("stranger"));
    EXPECT_TRUE(view->GetCurrent() == NodeRef(a));
    EXPECT_TRUE(Holds(FailureText([&] { view->DoSelect(NodeRef()); }), "Null reference"));
}

TEST_F(TreeView, RemovingDeletesTheItemsBelowAndLeavesNoChosenNeighbour) {
    Core::MReference<MViewHandlerImpl> parent(new MViewHandlerImpl);
    parent->AddView(view);
    TestNodeRef folder = Make("folder", root);
    TestNodeRef inner = Make("inner", folder);
    Make("after", root);
    view->SetRoot(root);
    view->DoRemove(Make("stranger"));
    // The chosen item is below the one to be removed, so it goes along with its parent. The case
    // further down removes the chosen item itself.
    control.setCurrentItem(ItemOf("folder/inner"));
    EXPECT_TRUE(parent->GetCurrent() == NodeRef(inner));
    view->Remove(folder);
    EXPECT_EQ(Shape(control), "root(after)");
    EXPECT_EQ(view->GetSelected()->Count(), 0);
    EXPECT_TRUE(parent->GetCurrent() == NodeRef(inner));  // nobody was told of another choice
    view->Update(inner);  // its entries went with the item: no item, no failure
    EXPECT_EQ(Shape(control), "root(after)");

    TestNodeRef before = Make("before", root);
    view->Update(before);
    control.setCurrentItem(ItemOf("before"));
    view->Remove(before);
    // Qt would normally make a neighbour current when the current item goes; here the item "after"
    // must not be picked up.
    EXPECT_EQ(view->GetSelected()->Count(), 0);
    EXPECT_TRUE(parent->GetCurrent() == NodeRef(before));
}

TEST_F(TreeView, DrawingAnItemLoadsItsChildrenAndDetails) {
    TestNodeRef node = Make("node", root);
    view->SetRoot(root);
    view->OnCustomDrawItem(ItemOf("node"));
    // Drawing asks for the children without haste, hence false, unlike the true of an expansion.
    EXPECT_EQ(node->Loads(), std::vector<bool>{false});
    EXPECT_EQ(node->detailLoads, 1);
    ShowAndSettle(control);
    control.viewport()->repaint();
    // How often Qt paints is not fixed, so only a lower bound is checked.
    EXPECT_GE(node->detailLoads, 2);
}

TEST_F(TreeView, AWorkerIsRefusedAndNothingChanges) {
    TestNodeRef node = Make("node", root);
    view->SetRoot(root);
    QTreeWidgetItem* item = ItemOf("node");
    const std::vector<std::function<void()>> calls = {
        [&] { view->SetRoot(root); },       [&] { view->DoUpdate(Make("x", root)); },
        [&] { view->DoRemove(node); },      [&] { view->Clear(); },
        [&] { view->GetSelected(); },       [&] { view->DoSelect(node); },
        [&] { view->HideRoot(); },          [&] { view->OnExpanded(item); },
        [&] { view->OnCollapsed(item); },   [&] { view->OnEdited(item, "x"); },
        [&] { view->OnChange(item); },      [&] { view->OnMouseDown(Qt::LeftButton, QPoint(1, 1)); },
        [&] { view->OnCustomDrawItem(item); }};
    // The leading comma means that at least one number stands before the message; which numbers is
    // left open here.
    for (const auto& call : calls) EXPECT_TRUE(Holds(FailureOnWorker(call), ",Only main thread allowed[MTID:"));
    EXPECT_EQ(Shape(control), "root(node)");
    EXPECT_TRUE(node->Commands().empty());
    EXPECT_EQ(node->Loads().size(), 0u);
    // On a worker the thread is reported although the target is null as well: the thread check
    // comes first.
    EXPECT_TRUE(Holds(FailureOnWorker([] { MTreeView other(nullptr); }), ",Only main thread allowed[MTID:"));
    EXPECT_TRUE(Holds(FailureText([] { MTreeView other(nullptr); }), ",null target[MTID:"));
}

TEST_F(TreeView, AControlOutlivingItsViewNoLongerCallsIt) {
    TestNodeRef node = Make("node", root);
    Make("inner", node);
    view->SetRoot(root);
    ItemOf("node")->setExpanded(false);
    const size_t loads = node->Loads().size();
    // Drops the last reference, so the view goes while the control and its items live on.
    // Expanding, renaming and choosing must then reach neither the view nor the nodes.
    view = TreeViewRef();
    ItemOf("node")->setExpanded(true);
    ItemOf("node")->setText(0, "edited");
    control.setCurrentItem(ItemOf("edited"));
    EXPECT_EQ(node->Loads().size(), loads);
    EXPECT_TRUE(node->Commands().empty());
}
