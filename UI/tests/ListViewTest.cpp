// The list view over a QTreeWidget in report style, and its selection.
#include "ItemRoles.h"
#include "MListView.h"
#include "MTreeView.h"
#include "MViewHandlerImpl.h"
#include "QtViewSupport.h"
#include "RecordingView.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

using ListViewRef = Core::MReference<MListView>;
using HandlerRef = Core::MReference<MViewHandlerImpl>;

// The fixture joins a three-column control, the view over it and a handler. The tests change
// nodes, let DoUpdate carry the changes into rows and then read the control. The sizes set here
// are the figures the width tests calculate with.
class ListView : public ::testing::Test {
protected:
    ListView() {
        control.setColumnCount(3);
        control.setHeaderLabels({"Name", "Last Run", "Size"});
        control.setRootIsDecorated(false);
        // A stretched last section would overwrite the 60 pixels given to Size below, and the
        // widths could not be checked exactly.
        control.header()->setStretchLastSection(false);
        // With a minimum of 0 the header permits the zero width that a hidden column gets.
        control.header()->setMinimumSectionSize(0);
        control.resize(400, 200);
        control.setColumnWidth(1, 100);
        control.setColumnWidth(2, 60);
        handler->AddView(view);
    }

    // The rows as "caption|cell|cell", joined by ";".
    std::string Rows() {
        std::string text;
        for (int i = 0; i < control.topLevelItemCount(); ++i) {
            if (i > 0) text += ";";
            QTreeWidgetItem* row = control.topLevelItem(i);
            for (int c = 0; c < control.columnCount(); ++c)
                text.append(c > 0 ? "|" : "").append(row->text(c).toStdString());
        }
        return text;
    }

    TestNodeRef Child(const char* name, const char* lastRun = "", const char* size = "") {
        TestNodeRef child = Make(name, root);
        // The key is the header label without its blank: the column headed "Last Run" reads
        // "LastRun". No notice is sent from here, so a child made after the first pass needs an
        // Update to get its row.
        child->SetColumn("LastRun", lastRun);
        child->SetColumn("Size", size);
        return child;
    }

    // Members are built in this order and destroyed in reverse, so the control exists before the
    // view takes its address and outlives the fixture's handle to it. The view is thus made before
    // the constructor body sets up the columns.
    QTreeWidget control;
    ListViewRef view{new MListView(&control)};
    HandlerRef handler{new MViewHandlerImpl};
    TestNodeRef root = Make("root");
};

}  // namespace

// Children added on a worker arrive at most one hundred per pass.
TEST_F(ListView, ChildrenAddedOnAWorkerArriveInBatches) {
    handler->SetRoot(root);
    // This pass runs while the root is still empty, so the rows below come from the workers'
    // update notices and not from the first filling.
    handler->DoUpdate();
    std::thread worker([&] {
        // Counting from 1000 keeps the names at four digits, so name order and creation order
        // agree, from c1000 to c1249.
        for (int i = 0; i < 250; ++i) Make(std::string("c").append(std::to_string(1000 + i)).c_str(), root)->Update(NodeRef());
    });
    // Waiting here makes sure that all 250 notices are in before the first pass, which fixes the
    // steps at 100, 100 and 50.
    worker.join();
    for (int expected : {100, 200, 250}) {
        handler->DoUpdate();
        EXPECT_EQ(control.topLevelItemCount(), expected);
        EXPECT_TRUE(control.updatesEnabled());  // every pass ends its batch
    }
    EXPECT_EQ(control.topLevelItem(0)->text(0).toStdString(), "c1000");
    EXPECT_EQ(control.topLevelItem(249)->text(0).toStdString(), "c1249");
}

TEST_F(ListView, CellsComeFromColumnKeysWithoutBlanks) {
    TestNodeRef child = Child("a", "yesterday", "1 KB");
    child->SetColumn("Icon", "3");
    child->SetColumn("StateIcon", "x");
    Make("grandchild", child);
    handler->SetRoot(root);
    handler->DoUpdate();
    EXPECT_EQ(Rows(), "a|yesterday|1 KB");
    QTreeWidgetItem* row = control.topLevelItem(0);
    EXPECT_EQ(row->data(0, ItemRole::ImageIndex).toInt(), 3);
    // The text "x" is no number, so the index becomes -1, while the "3" above is taken as 3.
    EXPECT_EQ(row->data(0, ItemRole::StateIndex).toInt(), -1);
    row->setSelected(true);
    child->SetColumn("LastRun", "today");
    child->Update(NodeRef());
    // Two notices for one child before a pass still leave one row. It is refilled in place, so the
    // item pointer and the selection survive, as checked below.
    child->Update(NodeRef());
    handler->DoUpdate();
    EXPECT_EQ(Rows(), "a|today|1 KB");
    EXPECT_TRUE(control.topLevelItem(0)->isSelected());
    EXPECT_EQ(control.topLevelItem(0), row);

    view->Update(root);  // neither the root nor a grandchild gets a row
    view->Update(child->GetChild(0));
    EXPECT_EQ(control.topLevelItemCount(), 1);
}

// Columns keep their place and width; only one its header marks hides while
// every row leaves it empty.
TEST_F(ListView, OnlyAColumnMarkedToHideHidesWhileEmptyAndComesBackWithItsWidth) {
    const int design = control.columnWidth(0);  // as it was when the view was made
    control.headerItem()->setData(1, ItemRole::HidesWhenEmpty, true);
    Child("a");
    Child("b");
    handler->SetRoot(root);
    handler->DoUpdate();
    EXPECT_EQ(control.columnWidth(1), 0);
    EXPECT_EQ(control.columnWidth(2), 60);  // empty, not marked: it stays
    // Column 0 gets what is left of the 400 pixels: 60 go to Size, nothing to the hidden column,
    // and 20 more are held back, which makes 320.
    EXPECT_EQ(control.columnWidth(0), 400 - 60 - 20);

    handler->DoUpdate();  // no row changed: widths stay
    EXPECT_EQ(control.columnWidth(0), 400 - 60 - 20);

    TestNodeRef late = Child("c", "now");
    // One filled cell is enough to bring the column back at its earlier 100 pixels. Column 0 then
    // shrinks to 400 - 160 - 20 = 220.
    late->Update(NodeRef());
    handler->DoUpdate();
    EXPECT_EQ(control.columnWidth(1), 100);
    EXPECT_EQ(control.columnWidth(0), 400 - 160 - 20);

    late->Remove(NodeRef());  // a removal never hides a column
    handler->DoUpdate();
    EXPECT_EQ(control.columnWidth(1), 100);

    control.resize(100, 200);  // narrower than the other columns
    late->SetColumn("LastRun", "again");
    // Resizing alone does not set the widths again; a changed row does. The other columns need 160
    // of the 100 pixels, so nothing is left over and column 0 falls back to its first width.
    root->FindChild("a")->Update(NodeRef());
    handler->DoUpdate();
    EXPECT_EQ(control.columnWidth(0), design);
}

// The rule list: a narrow first column, the one after it takes the room.
TEST(ListViewColumns, TheColumnMarkedToFillTakesTheRoomTheOthersLeave) {
    QTreeWidget control;
    control.setHeaderLabels({"Name", "Type", "StartTime"});
    control.header()->setStretchLastSection(false);
    control.resize(400, 200);
    control.setColumnWidth(0, 60);
    control.setColumnWidth(2, 80);
    control.headerItem()->setData(1, ItemRole::FillsRow, true);
    const ListViewRef view(new MListView(&control));
    const HandlerRef handler(new MViewHandlerImpl);
    handler->AddView(view);
    const TestNodeRef root = Make("root");
    handler->SetRoot(root);
    // The update gives the pass a changed row, without which the widths would not be worked out.
    Make("001", root)->Update(NodeRef());
    handler->DoUpdate();
    EXPECT_EQ(control.columnWidth(0), 60);
    EXPECT_EQ(control.columnWidth(2), 80);
    // The marked column takes the place of column 0 in the sum: 400 less 60 and 80, less 20, gives
    // 240, and both neighbours keep their widths.
    EXPECT_EQ(control.columnWidth(1), 400 - 140 - 20);
}

// A list as the pages make it, with Qt's stretched last column: the first
// column keeps the room the others leave however often the rows change.
TEST(ListViewColumns, TheFirstColumnKeepsItsRoomAcrossUpdates) {
    QTreeWidget control;
    control.setHeaderLabels({"Name", "Last Run", "Size"});
    control.resize(400, 200);
    control.setColumnWidth(1, 100);
    control.setColumnWidth(2, 60);
    const ListViewRef view(new MListView(&control));
    const HandlerRef handler(new MViewHandlerImpl);
    handler->AddView(view);
    const TestNodeRef root = Make("root");
    handler->SetRoot(root);
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) {
        const TestNodeRef child = Make(name, root);
        child->SetColumn("LastRun", "today");
        child->SetColumn("Size", "1 KB");
        child->Update(NodeRef());
        handler->DoUpdate();
        // Four passes must give the same 220. If the width Qt stretches the last column to were
        // taken for that column's own, the first column would have less room on the next pass.
        EXPECT_EQ(control.columnWidth(0), 400 - 160 - 20) << "after " << name;
        EXPECT_EQ(control.columnWidth(2), 60) << "after " << name;
    }
}

TEST_F(ListView, DoubleClickOpensTheSelectedRowWhereverThePointerIs) {
    TestNodeRef a = Child("a");
    TestNodeRef b = Child("b");
    handler->SetRoot(root);
    handler->DoUpdate();
    ShowAndSettle(control);
    // The point lies 5 pixels above the lower edge, below both rows, so a hit test there finds no
    // item. What the double click opens is decided by the selection: nothing at first, then b.
    const QPoint empty(5, control.viewport()->height() - 5);
    QTest::mouseDClick(control.viewport(), Qt::LeftButton, {}, empty);
    EXPECT_TRUE(a->Commands().empty());
    control.topLevelItem(1)->setSelected(true);
    QTest::mouseDClick(control.viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(b->Commands(), (std::vector<std::string>{"open:"}));
}

TEST_F(ListView, StateIconClicksAndEditsBecomeCommands) {
    TestNodeRef a = Child("a");
    a->SetColumn("StateIcon", "0");
    TestNodeRef b = Child("b");
    handler->SetRoot(root);
    handler->DoUpdate();
    ShowAndSettle(control);
    const QRect cell = control.visualItemRect(control.topLevelItem(0));
    // The middle click lands on the state image and the left click 60 pixels into the cell.
    // Together they leave one command, as a click beside the image sends none.
    QTest::mouseClick(control.viewport(), Qt::MiddleButton, {}, StateImageRect(cell).center());
    QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 60, cell.center().y()));
    EXPECT_EQ(a->Commands(), (std::vector<std::string>{"state:right"}));

    control.clearSelection();
    control.topLevelItem(1)->setSelected(true);
    // The row edited is the one renamed, whichever row is selected.
    control.topLevelItem(0)->setText(0, "typed");
    // Setting the text raises the same itemChanged signal as a finished edit, so the test needs no
    // open editor.
    EXPECT_EQ(a->Commands(), (std::vector<std::string>{"state:right", "rename:typed"}));
    EXPECT_TRUE(b->Commands().empty());
}

TEST_F(ListView, DrawingARowLoadsItsDetails) {
    TestNodeRef a = Child("a");
    handler->SetRoot(root);
    handler->DoUpdate();
    ShowAndSettle(control);
    // Unlike update, repaint draws at once, so the loading has happened before the next line.
    control.viewport()->repaint();
    // Showing the control may have painted the row already, so the exact number of loads is left
    // open.
    EXPECT_GE(a->detailLoads, 1);
}

TEST_F(ListView, SelectingARowRootsTheChildViewsAndDeselectingKeepsThem) {
    // A QTreeWidget allows one selected row by default; the part with a and b selected together
    // needs more.
    control.setSelectionMode(QAbstractItemView::ExtendedSelection);
    RecordingViewRef detail = NewRecordingView();
    // The recording view hangs under the list and not under the handler, so what it is rooted at
    // comes from the list's selection.
    view->AddView(detail);
    TestNodeRef a = Child("a");
    TestNodeRef b = Child("b");
    handler->SetRoot(root);
    handler->DoUpdate();
    detail->trail.clear();
    control.topLevelItem(0)->setSelected(true);
    // The child view is rooted and filled within the selection signal, without waiting for a
    // handler pass.
    EXPECT_EQ(detail->trail, (std::vector<std::string>{"root:a", "C", "U:a"}));
    control.topLevelItem(0)->setSelected(false);
    EXPECT_EQ(detail->trail.size(), 3u);
    EXPECT_TRUE(detail->GetRoot() == NodeRef(a));

    // A null node and one without a row are both passed over without an error, and the selection
    // stays as it was.
    view->DoSelect(NodeRef());
    view->DoSelect(Make("stranger"));
    control.topLevelItem(0)->setSelected(true);
    view->DoSelect(b);  // several rows may be selected at once; the control reports it
    EXPECT_EQ(Names(view->GetSelected()), "a,b");
    // With two rows selected the current node is a, the first of them, while the child view
    // follows b, the row selected last. The two can differ.
    EXPECT_TRUE(view->GetCurrent() == NodeRef(a));
    EXPECT_TRUE(detail->GetRoot() == NodeRef(b));

    b->Remove(NodeRef());
    handler->DoUpdate();
    EXPECT_EQ(Names(view->GetSelected()), "a");
    EXPECT_TRUE(detail->GetRoot() == NodeRef(b));  // a removed row hands nothing on
}

TEST_F(ListView, AWorkerIsRefusedAndNothingChanges) {
    TestNodeRef a = Child("a");
    handler->SetRoot(root);
    handler->DoUpdate();
    QTreeWidgetItem* row = control.topLevelItem(0);
    const std::vector<std::function<void()>> calls = {
        [&] { view->DoUpdate(Child("x")); }, [&] { view->DoRemove(a); },
        [&] { view->DoEndUpdate(); },        [&] { view->Clear(); },
        [&] { view->GetSelected(); },        [&] { view->DoSelect(a); },
        [&] { view->OnDblClick(); },         [&] { view->OnMouseDown(Qt::LeftButton, QPoint(1, 1)); },
        [&] { view->OnEdited(row, "x"); }, [&] { view->OnCustomDrawItem(row); },
        [&] { view->OnSelectItem(row, true); }, [&] { handler->DoUpdate(); }};
    // The calls run one after another on a worker, and each has to fail with the thread check
    // before it touches the control. The checks after the loop show the row, its selection and its
    // node unchanged.
    for (const auto& call : calls) EXPECT_TRUE(Holds(FailureOnWorker(call), ",Only main thread allowed[MTID:"));
    // The loop matches just from the comma on. Here the whole beginning is compared: the failure
    // of OnSelectItem carries two numbers before the message.
    EXPECT_TRUE(Holds(FailureOnWorker([&] { view->OnSelectItem(row, true); }), "56235965,47011314,Only main thread"));
    EXPECT_EQ(Rows(), "a||");
    EXPECT_FALSE(row->isSelected());
    EXPECT_TRUE(a->Commands().empty());
    // From here on the calls run on the main thread, so the thread check passes and the tests for
    // null arguments are reached.
    EXPECT_TRUE(Holds(FailureText([] { MListView other(nullptr); }), ",null target[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { view->SetData(row, NodeRef(), &control); }), ",null source[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { view->SetData(row, a, nullptr); }), ",null target[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { view->SetData(nullptr, a, &control); }), ",null c[MTID:"));
}

// A folder chosen in the tree becomes the page's current object, and the
// list shows its children after the next pass.
TEST(ViewPage, ATreeSelectionDrivesTheList) {
    QTreeWidget treeControl;
    QTreeWidget listControl;
    listControl.setHeaderLabels({"Name"});
    HandlerRef handler(new MViewHandlerImpl);
    Core::MReference<MTreeView> tree(new MTreeView(&treeControl));
    ListViewRef list(new MListView(&listControl));
    // The list is a child of the tree view, so the node selected in the tree becomes the root of
    // the list. The handler is given the tree alone.
    tree->AddView(list);
    handler->AddView(tree);
    TestNodeRef root = Make("root");
    TestNodeRef folder = Make("F", root);
    Make("f1", folder);
    Make("f2", folder);
    Make("other", root);
    handler->SetRoot(root);
    handler->DoUpdate();
    EXPECT_EQ(listControl.topLevelItemCount(), 2);  // the list shows the root's children

    // The tree shows the root itself as its top item, so F is that item's first child. In the list
    // the root has no row.
    treeControl.setCurrentItem(treeControl.topLevelItem(0)->child(0));
    // The current node changes within the selection signal, but the rows of the list wait for the
    // pass below.
    EXPECT_TRUE(handler->GetCurrent() == NodeRef(folder));
    handler->DoUpdate();
    // The count was 2 before the selection as well, so it is the names that prove the change. The
    // check is fatal because topLevelItem returns null for a missing row.
    ASSERT_EQ(listControl.topLevelItemCount(), 2);
    EXPECT_EQ(listControl.topLevelItem(0)->text(0).toStdString(), "f1");
    EXPECT_EQ(listControl.topLevelItem(1)->text(0).toStdString(), "f2");
}
