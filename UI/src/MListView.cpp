/*
 * Shows the direct children of the view's root as rows of a tree widget and turns what the user
 * does there into commands on the objects behind the rows. DoUpdate adds or refreshes one row
 * through SetData and freezes painting at the first call; DoEndUpdate thaws it and fits the
 * columns, so a series of updates has to end with it. Widget events arrive through ConnectEvents,
 * and the handlers find their object with ObjectOf. rows_ (id to row) and objects_ (row to object)
 * mirror each other and must change together.
 */
#include "MListView.h"

#include "ControlEvents.h"
#include "Container/MListImplVector.h"
#include "IndexWalk.h"
#include "ItemRoles.h"
#include "MainThreadCheck.h"
#include "Object/Exception.h"
#include "QtText.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cerrno>

namespace {

// The plain codes go to Core::Guarded, those ending in Thread to RequireMainThread and the kNull
// ones to Core::Raise. kNullTarget serves both the constructor and SetData.
constexpr int kConstruct = 51636495;
constexpr int kConstructThread = 75060135;
constexpr int kGetSelected = 74787920;
constexpr int kGetSelectedThread = 68209885;
constexpr int kClear = 14524754;
constexpr int kClearThread = 55484219;
constexpr int kDoUpdate = 62794004;
constexpr int kDoUpdateThread = 58570998;
constexpr int kDoRemove = 11748473;
constexpr int kDoRemoveThread = 64879505;
constexpr int kDoEndUpdate = 52237308;
constexpr int kDoEndUpdateThread = 62997678;
constexpr int kSetData = 37975264;
constexpr int kSetDataCells = 13692794;
constexpr int kSetDataImages = 46963443;
constexpr int kOnDblClick = 89838419;
constexpr int kOnDblClickThread = 32650299;
constexpr int kOnMouseDown = 37043166;
constexpr int kOnMouseDownThread = 51559399;
constexpr int kOnEdited = 97179111;
constexpr int kOnEditedThread = 50680305;
constexpr int kOnCustomDraw = 63980866;
constexpr int kOnCustomDrawThread = 91439382;
constexpr int kNullTarget = 37643840;
constexpr int kNullSourceData = 57016459;
constexpr int kNullSourceRemove = 75626000;
constexpr int kNullRow = 84258854;

// The room the control's frame and scroll bar take beside the columns.
constexpr int kFirstColumnMargin = 20;

}  // namespace

// The null check has to come before the first use of control_. The design widths must be read
// before DoEndUpdate ever resizes a column, because they later serve as the least width of the
// filling column.
MListView::MListView(QTreeWidget* control) : control_(control) {
    Core::Guarded(kConstruct, [&] {
        RequireMainThread(kConstructThread);
        if (control_ == nullptr) Core::Raise(kNullTarget, "null target");
        // The first column takes the room the others leave (DoEndUpdate); a
        // stretched last column would take it back at every update.
        control_->header()->setStretchLastSection(false);
        for (int i = 0; i < ColumnCount(); ++i) designWidths_[i] = control_->columnWidth(i);
        ConnectEvents();
    });
}

// events_ goes first: it is the context object of the connections, so destroying it disconnects
// the lambdas that hold this before the maps they read are emptied. The row items stay with the
// widget, which owns them.
MListView::~MListView() {
    events_.reset();
    objects_.clear();
    rows_.clear();
}

// Mouse and paint events of an item view arrive at its viewport, not at the widget itself. That
// also makes the press position fit itemAt and visualRect in OnMouseDown, which use viewport
// coordinates.
void MListView::ConnectEvents() {
    events_ = std::make_unique<ControlEvents>(control_->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            OnDblClick();
        } else if (event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            OnMouseDown(press->button(), press->position().toPoint());
        } else if (event->type() == QEvent::Paint) {
            ControlEvents::ForEachPaintedRow(control_, static_cast<QPaintEvent*>(event),
                                             [this](QTreeWidgetItem* row) { OnCustomDrawItem(row); });
        }
    });
    // itemChanged fires for writes by the program as well as for edits by the user; writing_ tells
    // them apart. Code that writes to an attached row must set writing_ or block the widget's
    // signals, or its text would be sent to the object as a rename.
    QObject::connect(control_, &QTreeWidget::itemChanged, events_.get(), [this](QTreeWidgetItem* row, int column) {
        if (!writing_ && column == 0) ControlEvents::Quietly([&] { OnEdited(row, FromQt(row->text(0))); });
    });
    QObject::connect(control_->selectionModel(), &QItemSelectionModel::selectionChanged, events_.get(),
                     [this](const QItemSelection& selected, const QItemSelection& deselected) {
                         // A selection lists one index per cell, so only column 0 is passed on and
                         // a row with five columns is reported once. Deselected rows are told
                         // before selected ones.
                         auto tell = [this](const QItemSelection& rows, bool isSelected) {
                             for (const QModelIndex& index : rows.indexes())
                                 if (index.column() == 0 && !index.parent().isValid())
                                     ControlEvents::Quietly(
                                         [&] { OnSelectItem(control_->topLevelItem(index.row()), isSelected); });
                         };
                         tell(deselected, false);
                         tell(selected, true);
                     });
}

// A null or unknown row gives an invalid NodeRef, so callers can pass the result of itemAt or
// FirstSelectedRow unchecked and test only the object.
NodeRef MListView::ObjectOf(QTreeWidgetItem* row) const {
    const auto found = objects_.find(row);
    return found == objects_.end() ? NodeRef() : found->second;
}

// With several rows selected this is the topmost one, not the one selected last; null when there
// is none.
QTreeWidgetItem* MListView::FirstSelectedRow() const {
    for (int i = 0; i < control_->topLevelItemCount(); ++i)
        if (control_->topLevelItem(i)->isSelected()) return control_->topLevelItem(i);
    return nullptr;
}

// The cap keeps indexes inside the per-column arrays; columns from kMaxColumns on get neither text
// nor width handling.
int MListView::ColumnCount() const { return std::min(control_->columnCount(), kMaxColumns); }

// Fills one row from its object. The header text without its spaces is the name of the value asked
// for, so a column headed "File Size" shows GetColumn("FileSize"); renaming a header therefore
// changes what the column shows.
void MListView::SetData(QTreeWidgetItem* row, NodeRef object, QTreeWidget* control) {
    Core::Guarded(kSetData, [&] {
        if (!object.IsValid()) Core::Raise(kNullSourceData, "null source");
        if (control == nullptr) Core::Raise(kNullTarget, "null target");
        if (row == nullptr) Core::Raise(kNullRow, "null c");
        writing_ = true;
        // The destructor resets the flag on every way out, also when GetColumn throws. A flag left
        // set would make the view ignore later edits by the user.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{writing_};
        Core::Guarded(kSetDataCells, [&] {
            for (int i = 0; i < std::min(control->columnCount(), kMaxColumns); ++i) {
                const Core::MString key = FromQt(control->headerItem()->text(i)).Replace(" ", "");
                const Core::MString text = object->GetColumn(key);
                // kFilled is final until Clear, and kEmpty means that rows were written but none
                // had text. Values "", "x", "" take a column from kUnset to kEmpty, then kFilled,
                // where it stays.
                if (text.Length() > 0)
                    columnStates_[i] = kFilled;
                else if (columnStates_[i] == kUnset)
                    columnStates_[i] = kEmpty;
                row->setText(i, ToQt(text));
            }
        });
        Core::Guarded(kSetDataImages, [&] {
            // The image numbers travel as item data on column 0. OnMouseDown reads StateIndex back
            // and takes a negative number as a row without a state image.
            row->setData(0, ItemRole::ImageIndex, ImageNumber(object->GetColumn("Icon")));
            row->setData(0, ItemRole::StateIndex, ImageNumber(object->GetColumn("StateIcon")));
        });
    });
}

void MListView::DoUpdate(NodeRef object) {
    Core::Guarded(kDoUpdate, [&] {
        RequireMainThread(kDoUpdateThread);
        MViewImplDefault::DoUpdate(object);
        // Deeper descendants are passed over: this list shows one level only.
        if (!(object->GetParent() == GetRoot())) return;
        // Only the first update of a series freezes the widget; batch_ tells DoEndUpdate that
        // there is something to thaw.
        if (!batch_) {
            control_->setUpdatesEnabled(false);
            batch_ = true;
        }
        QTreeWidgetItem* row = nullptr;
        const auto found = rows_.find(object->GetId32());
        if (found != rows_.end()) {
            row = found->second;
        } else {
            // Flags and id are set while the item is still detached, so they raise no itemChanged.
            // Once added, the item belongs to the widget, and the maps hold plain pointers to it.
            row = new QTreeWidgetItem;
            row->setFlags(row->flags() | Qt::ItemIsEditable);
            row->setData(0, ItemRole::ObjectId, object->GetId32());
            const QSignalBlocker quiet(control_);
            control_->addTopLevelItem(row);
            rows_[object->GetId32()] = row;
            objects_[row] = object;
        }
        // The signal blocker has ended here; SetData shields its own writes with writing_.
        SetData(row, object, control_);
    });
}

// A removed selected row is only deselected, which hands nothing on: the
// child views keep their root.
void MListView::DoRemove(NodeRef object) {
    Core::Guarded(kDoRemove, [&] {
        RequireMainThread(kDoRemoveThread);
        if (!object.IsValid()) Core::Raise(kNullSourceRemove, "null source");
        const auto found = rows_.find(object->GetId32());
        // An object without a row, such as a deeper descendant that DoUpdate passed over, is no
        // error.
        if (found == rows_.end()) return;
        QTreeWidgetItem* row = found->second;
        // Both entries go before the row is deleted, so a handler called during the deletion finds
        // no object for it and no map keeps a dangling pointer.
        rows_.erase(found);
        objects_.erase(row);
        delete row;
    });
}

// Does nothing without an open batch, so an extra call is harmless.
void MListView::DoEndUpdate() {
    Core::Guarded(kDoEndUpdate, [&] {
        RequireMainThread(kDoEndUpdateThread);
        if (!batch_) return;
        control_->setUpdatesEnabled(true);
        batch_ = false;
        const QTreeWidgetItem* header = control_->headerItem();
        // Without a header marked FillsRow the first column fills the row; with several marked,
        // the last one does.
        int filling = 0;
        for (int i = 0; i < ColumnCount(); ++i)
            if (header->data(i, ItemRole::FillsRow).toBool()) filling = i;
        int others = 0;
        for (int i = 0; i < ColumnCount(); ++i) {
            const int width = control_->columnWidth(i);
            const bool hides = header->data(i, ItemRole::HidesWhenEmpty).toBool();
            // A column is hidden only once rows have shown it to be empty; kUnset, as in a list
            // without rows, leaves it alone. The width is kept so that the column can return when
            // a text turns up.
            if (hides && columnStates_[i] == kEmpty && width > 0) {
                savedWidths_[i] = width;
                control_->setColumnWidth(i, 0);
            } else if (columnStates_[i] == kFilled && width == 0) {
                control_->setColumnWidth(i, savedWidths_[i]);
            }
            // Measured after hiding and restoring, so freed room reaches the filling column in the
            // same pass. With a control 400 wide and others of 100 and 80, the filling column gets
            // 400 - 180 - 20 = 200, or its design width if that is larger.
            if (i != filling) others += control_->columnWidth(i);
        }
        // A control narrower than its other columns leaves the filling one
        // as wide as the form made it.
        if (control_->columnCount() > 0)
            control_->setColumnWidth(
                filling, std::max(designWidths_[filling], control_->width() - others - kFirstColumnMargin));
    });
}

void MListView::Clear() {
    Core::Guarded(kClear, [&] {
        RequireMainThread(kClearThread);
        control_->clear();
        // The states start over with the new content, but a hidden column keeps width 0 until
        // DoEndUpdate finds it filled again.
        for (int i = 0; i < ColumnCount(); ++i) columnStates_[i] = kUnset;
        rows_.clear();
        objects_.clear();
    });
}

// Builds a new list on each call, in row order; with nothing selected the list is empty, not
// invalid.
NodeListRef MListView::GetSelected() {
    return Core::Guarded(kGetSelected, [&] {
        RequireMainThread(kGetSelectedThread);
        Core::MReference<Core::IList<NodeRef>> selected(new Core::MListImplVector<NodeRef>);
        for (int i = 0; i < control_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = control_->topLevelItem(i);
            const NodeRef object = ObjectOf(row);
            if (row->isSelected() && object.IsValid()) selected->Add(object);
        }
        return NodeListRef(selected);
    });
}

void MListView::DoSelect(NodeRef object) {
    Core::Guarded(89985522, [&] {
        RequireMainThread(51798521);
        if (!object.IsValid()) return;
        const auto found = rows_.find(object->GetId32());
        // Selecting by code raises selectionChanged like a click does, so the child views get
        // their new root through OnSelectItem.
        if (found != rows_.end()) found->second->setSelected(true);
    });
}

void MListView::OnSelectItem(QTreeWidgetItem* row, bool selected) {
    Core::Guarded(56235965, [&] {
        RequireMainThread(47011314);
        // A deselection alone leaves the child views on their root. When several rows become
        // selected at once, each sets the root in turn and the last one stays.
        if (!selected) return;
        const NodeRef object = ObjectOf(row);
        if (!object.IsValid()) return;
        IndexWalk(ChildViews(), [&](const ViewRef& view) { view->SetRoot(object); });
    });
}

// Takes the object from the selection, not from the pointer's position.
void MListView::OnDblClick() {
    Core::Guarded(kOnDblClick, [&] {
        RequireMainThread(kOnDblClickThread);
        const NodeRef object = ObjectOf(FirstSelectedRow());
        if (object.IsValid()) object->Command("open", "");
    });
}

void MListView::OnMouseDown(Qt::MouseButton button, QPoint point) {
    Core::Guarded(kOnMouseDown, [&] {
        RequireMainThread(kOnMouseDownThread);
        QTreeWidgetItem* row = control_->itemAt(point);
        const NodeRef object = ObjectOf(row);
        // itemAt gives null beside the rows, which ends here as an invalid object; below this line
        // row is not null.
        if (!object.IsValid()) return;
        const QRect cell = control_->visualRect(control_->indexFromItem(row, 0));
        if (row->data(0, ItemRole::StateIndex).toInt() < 0 || !StateImageRect(cell).contains(point)) return;
        // Every button other than the left one counts as "right".
        object->Command("state", button == Qt::LeftButton ? "left" : "right");
    });
}

// Only passes the wish on; the cell shows the typed text until SetData next writes the row.
void MListView::OnEdited(QTreeWidgetItem* row, const Core::MString& text) {
    Core::Guarded(kOnEdited, [&] {
        RequireMainThread(kOnEditedThread);
        const NodeRef object = ObjectOf(row);
        if (object.IsValid()) object->Command("rename", text);
    });
}

// Details are asked for only when a row is painted, which spares rows that are never scrolled into
// sight. It happens again on every repaint of the row.
void MListView::OnCustomDrawItem(QTreeWidgetItem* row) {
    Core::Guarded(kOnCustomDraw, [&] {
        RequireMainThread(kOnCustomDrawThread);
        const NodeRef object = ObjectOf(row);
        if (object.IsValid()) object->LoadDetails();
    });
}
