// A view that shows the direct children of its root as the rows of a
// QTreeWidget in report style (one row per child, columns from the form).
//
// A cell is the child's answer to GetColumn for the column's caption with
// every blank removed ("Last Run" asks for "LastRun"); the row's images come
// from "Icon" and "StateIcon". Rows are appended and refilled in place, never
// moved. A batch of changes repaints once: the first row change after a batch
// end turns painting off, DoEndUpdate turns it on and fits the columns.
// Columns keep their place and width: only a column whose header item says
// ItemRole::HidesWhenEmpty hides (width 0, its width kept) while every row
// filled since the last Clear left it empty, and comes back once a row fills
// it. The column whose header item says ItemRole::FillsRow (else the first)
// takes the room the others leave, never less than the width the control
// gave it when the view was made. A double click anywhere
// sends "open" to the selected row, a click on a state image "state", an edit
// "rename" to the row edited; drawing a row loads its details; selecting a
// row makes its object the root of the child views.
//
// Main thread only. The view does not own the control; at most kMaxColumns
// columns take part in hiding.
#pragma once

#include "MViewImplDefault.h"

#include <QPoint>
#include <QTreeWidget>

#include <array>
#include <map>
#include <memory>

class ControlEvents;

class MListView : public MViewImplDefault {
public:
    // Takes over the control's double-click, mouse, paint, edit and
    // selection events; changes nothing else. Raises "null target".
    explicit MListView(QTreeWidget* control);
    // Gives the control's events back.
    ~MListView() override;

    // The objects of the selected rows, in row order.
    NodeListRef GetSelected() override;
    // Deletes every row and marks every column unset.
    void Clear() override;
    // Marks the object's row selected; other rows keep their selection.
    void DoSelect(NodeRef object) override;
    // Makes or refills the row of a child of the root; other objects get none.
    void DoUpdate(NodeRef object) override;
    // Deletes the object's row; columns stay as they are.
    void DoRemove(NodeRef object) override;
    // Ends a batch: repaints and fits the columns.
    void DoEndUpdate() override;

    // Fills row from object: the cells, the images. Raises "null source",
    // "null target" and "null c".
    void SetData(QTreeWidgetItem* row, NodeRef object, QTreeWidget* control);

    // The handlers of the control's events.
    void OnDblClick();
    void OnMouseDown(Qt::MouseButton button, QPoint point);
    void OnEdited(QTreeWidgetItem* row, const Core::MString& text);
    void OnCustomDrawItem(QTreeWidgetItem* row);
    void OnSelectItem(QTreeWidgetItem* row, bool selected);

    static constexpr int kMaxColumns = 255;

private:
    enum ColumnState : int { kUnset = -1, kEmpty = 0, kFilled = 1 };

    NodeRef ObjectOf(QTreeWidgetItem* row) const;
    QTreeWidgetItem* FirstSelectedRow() const;
    int ColumnCount() const;
    void ConnectEvents();

    QTreeWidget* control_;
    bool batch_ = false;
    std::map<int, QTreeWidgetItem*> rows_;
    std::map<QTreeWidgetItem*, NodeRef> objects_;
    std::array<int, kMaxColumns> columnStates_{};
    std::array<int, kMaxColumns> savedWidths_{};
    std::array<int, kMaxColumns> designWidths_{};
    // Set while the view writes rows, so that the control's change signal
    // is taken for a user's edit only.
    bool writing_ = false;
    std::unique_ptr<ControlEvents> events_;
};
