// A view that shows a tree of domain objects in a QTreeWidget: the root as a
// top-level item, every other shown object under its parent's item, siblings
// in the order of their sort keys ("Sort", or the name, lower-cased).
//
// An item's text and images come from the object's "Name", "Icon" and
// "StateIcon" columns. The control's events become requests on the objects:
// drawing an item loads its children (not yet wanted) and details, expanding
// loads them (wanted now), collapsing unloads the grandchildren, an edit
// sends "rename", a click on the state image sends "state" ("left" or
// "right"), and a new current item goes to the parent view's SetCurrent.
// Items are made once and refilled in place; they never move. The first two
// levels below the root open by themselves as their objects arrive.
//
// Main thread only. The view does not own the control; the control's
// editTriggers decide whether the user may edit.
#pragma once

#include "MViewImplDefault.h"

#include <QPoint>
#include <QTreeWidget>

#include <unordered_map>
#include <memory>

class ControlEvents;

class MTreeView : public MViewImplDefault {
public:
    // Takes over the control's edit, expand, collapse, current-item, mouse
    // and paint events; changes nothing else. Raises "null target".
    explicit MTreeView(QTreeWidget* control);
    // Gives the control's events back.
    ~MTreeView() override;

    // Leaves the root visible as a top-level item.
    void HideRoot();
    // Gives root to every child view, then shows it here.
    void SetRoot(NodeRef root) override;
    // The object of the current item, or nothing.
    NodeListRef GetSelected() override;
    // Deletes every item.
    void Clear() override;
    // Makes the object's item current, when it has one.
    void DoSelect(NodeRef object) override;
    // Makes or refills the object's item; an object whose parent has no item
    // is not shown (it comes with its next update or the next refresh).
    void DoUpdate(NodeRef object) override;
    // Deletes the object's item with the items below it.
    void DoRemove(NodeRef object) override;

    // A new item for object, filled from its columns, among parent's
    // children: after the last child whose sort key is smaller, or first.
    // A sibling's key is the one it had when it was last filled. Logarithmic
    // in the number of siblings.
    QTreeWidgetItem* InsertNode(QTreeWidgetItem* parent, NodeRef object);

    // The handlers of the control's events.
    void OnEdited(QTreeWidgetItem* node, const Core::MString& text);
    void OnExpanded(QTreeWidgetItem* node);
    void OnCollapsed(QTreeWidgetItem* node);
    void OnChange(QTreeWidgetItem* node);
    // Acts on a press on an item's state image 10 ms after the press.
    void OnMouseDown(Qt::MouseButton button, QPoint point);
    void OnCustomDrawItem(QTreeWidgetItem* node);

private:
    // The items the view makes: each holds its object and the sort key it
    // was last filled with, which places its later siblings.
    class ShownItem : public QTreeWidgetItem {
    public:
        static constexpr int kType = QTreeWidgetItem::UserType + 1;
        explicit ShownItem(NodeRef shown) : QTreeWidgetItem(kType), object(std::move(shown)) {}
        NodeRef object;
        Core::MString sortKey;
    };
    // node as one of the view's items; null for any other.
    static ShownItem* Shown(QTreeWidgetItem* node);

    // A new item, entered in the table and filled, in no parent yet.
    ShownItem* NewNode(const NodeRef& object);
    void FillNode(QTreeWidgetItem* node, const NodeRef& object);
    NodeRef ObjectOf(QTreeWidgetItem* node) const;
    QTreeWidgetItem* NodeOf(const NodeRef& object) const;
    // Takes node and the items below it out of the table.
    void Forget(QTreeWidgetItem* node);
    void ExpandNodeOf(const NodeRef& object);
    void ConnectEvents();

    QTreeWidget* control_;
    std::unordered_map<int, QTreeWidgetItem*> nodes_;
    // Set while the view writes items, so that the control's change signal
    // is taken for a user's edit only.
    bool writing_ = false;
    std::unique_ptr<ControlEvents> events_;
};
