/*
 * Shows a tree of domain objects in a QTreeWidget and turns what the user does in the control into
 * commands and loads on those objects. Updates and removals arrive through DoUpdate and DoRemove,
 * which find an object's item by its id in nodes_; for the way back, a ShownItem carries its
 * object. The control's signals and events reach the On... handlers through the connections made
 * in ConnectEvents. Insertions and removals run with the control's signals blocked, and item data
 * is written under writing_, so that the view's own changes do not come back as the user's.
 */
#include "MTreeView.h"

#include "ControlEvents.h"
#include "Container/MListImplVector.h"
#include "IndexWalk.h"
#include "ItemRoles.h"
#include "MainThreadCheck.h"
#include "Object/Exception.h"
#include "Platform/System.h"
#include "QtText.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalBlocker>

#include <cerrno>

namespace {

// Codes for the guarded blocks, the thread checks and the errors raised here. The constructor and
// OnMouseDown share kNullTarget; FillNode has no thread code because it makes no thread check
// itself.
constexpr int kConstruct = 91712723;
constexpr int kConstructThread = 70291311;
constexpr int kHideRoot = 87226427;
constexpr int kHideRootThread = 74033351;
constexpr int kSetRoot = 42285648;
constexpr int kSetRootThread = 74986911;
constexpr int kDoUpdate = 15141962;
constexpr int kDoUpdateThread = 29753395;
constexpr int kDoRemove = 25618876;
constexpr int kDoRemoveThread = 17072841;
constexpr int kClear = 85947270;
constexpr int kClearThread = 76111035;
constexpr int kGetSelected = 62314685;
constexpr int kGetSelectedThread = 79171546;
constexpr int kDoSelect = 88956082;
constexpr int kDoSelectThread = 89384690;
constexpr int kFillNode = 28424426;
constexpr int kOnEdited = 67204029;
constexpr int kOnEditedThread = 60524301;
constexpr int kOnExpanded = 36915994;
constexpr int kOnExpandedThread = 67883890;
constexpr int kOnCollapsed = 90184666;
constexpr int kOnCollapsedThread = 76569088;
constexpr int kOnChange = 64269227;
constexpr int kOnChangeThread = 87453603;
constexpr int kOnMouseDown = 30113948;
constexpr int kOnMouseDownThread = 51411163;
constexpr int kOnCustomDraw = 21722442;
constexpr int kOnCustomDrawThread = 92936713;
constexpr int kNullTarget = 70296472;
constexpr int kNullSourceUpdate = 64488500;
constexpr int kNullSourceRemove = 72124147;
constexpr int kNullSourceFill = 82697407;
constexpr int kNullNode = 85840714;

// The state click acts after this pause, as the control's own handling of
// the press comes first.
constexpr uint32_t kStateClickDelayMs = 10;

// The "Sort" column decides the order and an empty one falls back to the name. Lower case makes
// the order ignore case: "Beta" becomes "beta" and follows "alpha", where a plain comparison would
// put the capital first.
Core::MString SortKey(const NodeRef& object) {
    Core::MString key = object->GetColumn("Sort");
    if (key.Length() == 0) key = object->GetName();
    return key.LowerCase();
}

// Whether node is current or holds the current item below it.
bool HoldsCurrent(QTreeWidgetItem* node, QTreeWidgetItem* current) {
    // Climbing from the current item costs no more than its depth, whatever the size of node's
    // subtree. With no current item the loop does not run and the answer is false.
    for (QTreeWidgetItem* at = current; at != nullptr; at = at->parent())
        if (at == node) return true;
    return false;
}

// Closes what lies below node but not node itself. Signals stay on, so a child that was open emits
// itemCollapsed and OnCollapsed runs for it too; a closed one emits nothing.
void CollapseSubtree(QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        child->setExpanded(false);
        CollapseSubtree(child);
    }
}

}  // namespace

MTreeView::MTreeView(QTreeWidget* control) : control_(control) {
    Core::Guarded(kConstruct, [&] {
        RequireMainThread(kConstructThread);
        // Must come before ConnectEvents, which reads the control's viewport at once.
        if (control_ == nullptr) Core::Raise(kNullTarget, "null target");
        ConnectEvents();
    });
}

// events_ is the context object of the connections, so destroying it disconnects them. This
// happens in the destructor's body, while nodes_ and the other members used by the handlers still
// exist.
MTreeView::~MTreeView() { events_.reset(); }

void MTreeView::ConnectEvents() {
    // An item view gets its mouse and paint events at the viewport, and the press position is in
    // viewport coordinates, which is what itemAt expects in OnMouseDown.
    events_ = std::make_unique<ControlEvents>(control_->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            OnMouseDown(press->button(), press->position().toPoint());
        } else if (event->type() == QEvent::Paint) {
            ControlEvents::ForEachPaintedRow(control_, static_cast<QPaintEvent*>(event),
                                             [this](QTreeWidgetItem* item) { OnCustomDrawItem(item); });
        }
    });
    QObject::connect(control_, &QTreeWidget::itemChanged, events_.get(), [this](QTreeWidgetItem* item, int column) {
        // itemChanged fires for any change of an item's data, including those FillNode makes.
        // Without the writing_ test a plain refill would be sent to the object as a rename.
        if (!writing_ && column == 0) ControlEvents::Quietly([&] { OnEdited(item, FromQt(item->text(0))); });
    });
    QObject::connect(control_, &QTreeWidget::itemExpanded, events_.get(),
                     [this](QTreeWidgetItem* item) { ControlEvents::Quietly([&] { OnExpanded(item); }); });
    QObject::connect(control_, &QTreeWidget::itemCollapsed, events_.get(),
                     [this](QTreeWidgetItem* item) { ControlEvents::Quietly([&] { OnCollapsed(item); }); });
    QObject::connect(control_, &QTreeWidget::currentItemChanged, events_.get(),
                     [this](QTreeWidgetItem* item, QTreeWidgetItem*) { ControlEvents::Quietly([&] { OnChange(item); }); });
}

MTreeView::ShownItem* MTreeView::Shown(QTreeWidgetItem* node) {
    // The type number is tested before the cast, so a null item or one of another kind gives null
    // instead of a bad pointer.
    return node != nullptr && node->type() == ShownItem::kType ? static_cast<ShownItem*>(node) : nullptr;
}

// Gives a null handle for an item that carries no object, so the handlers need just one IsValid
// test for "no item" and "not ours".
NodeRef MTreeView::ObjectOf(QTreeWidgetItem* node) const {
    const ShownItem* shown = Shown(node);
    return shown == nullptr ? NodeRef() : shown->object;
}

QTreeWidgetItem* MTreeView::NodeOf(const NodeRef& object) const {
    // The object must be valid, as its id is read at once. Null means that the object has no item
    // here.
    const auto found = nodes_.find(object->GetId32());
    return found == nodes_.end() ? nullptr : found->second;
}

void MTreeView::HideRoot() {
    Core::Guarded(kHideRoot, [&] { RequireMainThread(kHideRootThread); });
}

void MTreeView::SetRoot(NodeRef root) {
    Core::Guarded(kSetRoot, [&] {
        RequireMainThread(kSetRootThread);
        // Child views get the root first; the base call then stores it and runs Refresh, which
        // clears and refills this view.
        IndexWalk(ChildViews(), [&](const ViewRef& view) { view->SetRoot(root); });
        MViewImplDefault::SetRoot(root);
    });
}

void MTreeView::DoUpdate(NodeRef object) {
    Core::Guarded(kDoUpdate, [&] {
        RequireMainThread(kDoUpdateThread);
        MViewImplDefault::DoUpdate(object);
        if (!object.IsValid()) Core::Raise(kNullSourceUpdate, "null source");
        const NodeRef root = GetRoot();
        // Without a root there is no place for any item, so the update is dropped.
        if (!root.IsValid()) return;
        const auto isRoot = [&](const NodeRef& node) {
            return node.IsValid() && node.GetReference() == root.GetReference();
        };
        const NodeRef parent = object->GetParent();
        // Three cases: a known object is refilled in its item, the root becomes a top-level item,
        // and another object goes under its parent's item. If that parent has no item the update
        // is dropped, so parents have to be delivered before their children.
        if (QTreeWidgetItem* node = NodeOf(object)) {
            FillNode(node, object);
        } else if (isRoot(object)) {
            node = NewNode(object);
            // Silences the control's own signals; the model is a separate object and still tells
            // the view about the new row.
            const QSignalBlocker quiet(control_);
            control_->addTopLevelItem(node);
        } else if (parent.IsValid()) {
            QTreeWidgetItem* parentNode = NodeOf(parent);
            if (parentNode == nullptr) return;
            InsertNode(parentNode, object);
        }
        if (!parent.IsValid()) return;
        // Opens the root and its direct children as their contents arrive. For
        // root/folder/sub/leaf, the update of sub opens folder, whose parent is the root; the
        // update of leaf leaves sub closed, since sub's parent is folder.
        if (isRoot(parent) || isRoot(parent->GetParent())) ExpandNodeOf(parent);
    });
}

void MTreeView::ExpandNodeOf(const NodeRef& object) {
    // The signal blockers used for the insertion are gone by now, so opening the node reaches
    // OnExpanded, which asks the object for its children.
    QTreeWidgetItem* node = NodeOf(object);
    if (node != nullptr && !node->isExpanded()) node->setExpanded(true);
}

// The item is filled before it joins the control, so that the control never
// has to look for a fresh item's row; the place is found by halving over the
// siblings' keys, which stay in order as every item was placed by its key.
QTreeWidgetItem* MTreeView::InsertNode(QTreeWidgetItem* parent, NodeRef object) {
    ShownItem* node = NewNode(object);
    const Core::MString& key = node->sortKey;
    int low = 0;
    int high = parent->childCount();
    // Listings arrive in order as a rule: a key above the last one goes last.
    const ShownItem* last = high > 0 ? Shown(parent->child(high - 1)) : nullptr;
    // With "leaf29" last, "leaf30" is appended without a search. An equal key does not pass this
    // test and goes through the search.
    if (last != nullptr && last->sortKey < key) low = high;
    // Finds the first sibling whose key is not below the new one. Inserting "d" among a, c, e:
    // middle 1 is c, so low becomes 2; middle 2 is e, so high becomes 2, and the item goes in at
    // 2. An item with an equal key lands before the one already there.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const ShownItem* sibling = Shown(parent->child(middle));
        if (sibling != nullptr && sibling->sortKey < key)
            low = middle + 1;
        else
            high = middle;
    }
    const QSignalBlocker quiet(control_);
    parent->insertChild(low, node);
    return node;
}

MTreeView::ShownItem* MTreeView::NewNode(const NodeRef& object) {
    auto* node = new ShownItem(object);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setData(0, ItemRole::ObjectId, object->GetId32());
    // Registered here, so later updates find the item by id. Until the caller inserts it, the item
    // belongs to no control and filling it emits no signal.
    nodes_[object->GetId32()] = node;
    FillNode(node, object);
    return node;
}

void MTreeView::FillNode(QTreeWidgetItem* node, const NodeRef& object) {
    Core::Guarded(kFillNode, [&] {
        if (node == nullptr) Core::Raise(kNullNode, "null c");
        if (!object.IsValid()) Core::Raise(kNullSourceFill, "null source");
        // Held for the whole refill. Done clears the flag on leaving the block, also when reading
        // a column throws; otherwise the user's later edits would be ignored.
        writing_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{writing_};
        if (ShownItem* shown = Shown(node)) shown->sortKey = SortKey(object);
        node->setText(0, ToQt(object->GetColumn("Name")));
        const int image = ImageNumber(object->GetColumn("Icon"));
        node->setData(0, ItemRole::ImageIndex, image);
        // A number up to 3 is shown selected by the next image, a higher one by itself: 2 becomes
        // 3, while 7 stays 7.
        node->setData(0, ItemRole::SelectedIndex, image > 3 ? image : image + 1);
        // A negative number means no state image: OnMouseDown and the item delegate both test for
        // zero or more.
        node->setData(0, ItemRole::StateIndex, ImageNumber(object->GetColumn("StateIcon")));
    });
}

// The tables lose the entries of every item the control deletes with the
// node, so none of them points at a deleted item. A removed current item
// leaves no current item behind: the control would otherwise make a
// neighbour current without anyone having chosen it.
void MTreeView::DoRemove(NodeRef object) {
    Core::Guarded(kDoRemove, [&] {
        RequireMainThread(kDoRemoveThread);
        if (!object.IsValid()) Core::Raise(kNullSourceRemove, "null source");
        QTreeWidgetItem* node = NodeOf(object);
        // An object without an item is no error: it may never have been shown, or its item went
        // together with a parent's.
        if (node == nullptr) return;
        // Has to run before the delete, because it walks the items and reads their objects for the
        // ids.
        Forget(node);
        const QSignalBlocker quiet(control_);
        // Asked while the items still exist. Deleting node also deletes its children, so a current
        // item below it would be lost just the same.
        const bool wasCurrent = HoldsCurrent(node, control_->currentItem());
        delete node;
        // Still under the blocker, so OnChange does not hear of it.
        if (wasCurrent) control_->setCurrentItem(nullptr);
    });
}

void MTreeView::Forget(QTreeWidgetItem* node) {
    // Children come first, while their parent's table entry does not matter; an item of another
    // kind has no entry of its own but its children are still visited.
    for (int i = 0; i < node->childCount(); ++i) Forget(node->child(i));
    if (const ShownItem* shown = Shown(node)) nodes_.erase(shown->object->GetId32());
}

void MTreeView::Clear() {
    Core::Guarded(kClear, [&] {
        RequireMainThread(kClearThread);
        // The control deletes the items itself, so the table just drops its pointers and no walk
        // by Forget is needed.
        control_->clear();
        nodes_.clear();
    });
}

NodeListRef MTreeView::GetSelected() {
    return Core::Guarded(kGetSelected, [&] {
        RequireMainThread(kGetSelectedThread);
        Core::MReference<Core::IList<NodeRef>> selected(new Core::MListImplVector<NodeRef>);
        const NodeRef object = ObjectOf(control_->currentItem());
        // The list holds the current item's object or nothing; the base class's GetCurrent relies
        // on an empty list to answer with a null handle.
        if (object.IsValid()) selected->Add(object);
        return NodeListRef(selected);
    });
}

void MTreeView::DoSelect(NodeRef object) {
    Core::Guarded(kDoSelect, [&] {
        RequireMainThread(kDoSelectThread);
        // Making another item current emits currentItemChanged, and OnChange then passes the
        // object to the parent, which may call back here. The circle ends because Qt emits nothing
        // when the item is already current. An object without an item leaves the choice as it was.
        if (QTreeWidgetItem* node = NodeOf(object)) control_->setCurrentItem(node);
    });
}

void MTreeView::OnEdited(QTreeWidgetItem* node, const Core::MString& text) {
    Core::Guarded(kOnEdited, [&] {
        RequireMainThread(kOnEditedThread);
        const NodeRef object = ObjectOf(node);
        // The typed text stays in the item until FillNode next writes the object's "Name" column
        // over it.
        if (object.IsValid()) object->Command("rename", text);
    });
}

void MTreeView::OnExpanded(QTreeWidgetItem* node) {
    Core::Guarded(kOnExpanded, [&] {
        RequireMainThread(kOnExpandedThread);
        const NodeRef object = ObjectOf(node);
        // Reached by the user's click and by ExpandNodeOf alike.
        if (object.IsValid()) object->LoadChildren(true);
    });
}

// The objects two levels below leave the domain tree; their items go when
// their removals arrive through the view handler.
void MTreeView::OnCollapsed(QTreeWidgetItem* node) {
    Core::Guarded(kOnCollapsed, [&] {
        RequireMainThread(kOnCollapsedThread);
        const NodeRef object = ObjectOf(node);
        if (!object.IsValid()) return;
        // The direct children stay loaded, so the closed node keeps its items and can be opened
        // again.
        IndexWalk(object->GetChildren(), [](const NodeRef& child) { child->UnloadChildren(); });
        // With the children closed as well, opening one of them later emits itemExpanded again,
        // and so loads what was unloaded here.
        CollapseSubtree(node);
    });
}

void MTreeView::OnChange(QTreeWidgetItem* node) {
    Core::Guarded(kOnChange, [&] {
        RequireMainThread(kOnChangeThread);
        const NodeRef object = ObjectOf(node);
        // A cleared choice gives a null item; the parent is then not told and keeps its current
        // object.
        if (!object.IsValid()) return;
        DoSelect(object);
        GetParent()->SetCurrent(object);
    });
}

void MTreeView::OnMouseDown(Qt::MouseButton button, QPoint point) {
    Core::Guarded(kOnMouseDown, [&] {
        RequireMainThread(kOnMouseDownThread);
        if (control_ == nullptr) Core::Raise(kNullTarget, "null target");
        QTreeWidgetItem* node = control_->itemAt(point);
        const NodeRef object = ObjectOf(node);
        // Covers a press below the last row, where itemAt gives null, and ensures that node can be
        // used from here on.
        if (!object.IsValid()) return;
        // The delegate paints with the same StateImageRect, so the area that reacts is the area
        // where the image is drawn.
        const bool onStateImage = node->data(0, ItemRole::StateIndex).toInt() >= 0 &&
                                  StateImageRect(control_->visualRect(control_->indexFromItem(node, 0))).contains(point);
        if (!onStateImage) return;
        // Comes after the hit test, so a press elsewhere in the row causes no pause.
        Core::Platform::SleepMs(kStateClickDelayMs);
        // Any button but the left counts as "right", the middle one included.
        object->Command("state", button == Qt::LeftButton ? "left" : "right");
    });
}

void MTreeView::OnCustomDrawItem(QTreeWidgetItem* node) {
    Core::Guarded(kOnCustomDraw, [&] {
        RequireMainThread(kOnCustomDrawThread);
        const NodeRef object = ObjectOf(node);
        if (!object.IsValid()) return;
        // Painting drives the loading: an object is asked for its children and details when its
        // row comes into sight, and again on later paints.
        object->LoadChildren(false);
        object->LoadDetails();
    });
}
