// A view that shows a tree in the drop-down list of a combo box the way an
// address box shows folders: the root, its children, and below them only
// the chain down to the parent view's current object, each entry indented
// by its depth (ItemRole::Indent). Picking an entry makes its object the
// parent view's current object and writes its address into the edit field;
// selecting an object from outside closes the old chain and opens the new.
//
// An address is the names along the object's path joined by "/" (none after
// a "://" or a trailing "/"), cut after "sources.xml/", without its scheme.
//
// Main thread only. The combo box keeps its default item model; the view
// does not own it. Entries must come parent first: a new object whose parent
// has no entry is refused.
#pragma once

#include "MViewImplDefault.h"
#include "String/MString.h"

#include <QComboBox>
#include <QStandardItem>

#include <map>
#include <memory>

class MTreeCombo : public MViewImplDefault {
public:
    // Takes over the combo box's activated signal (a user's pick); raises
    // "null target".
    explicit MTreeCombo(QComboBox* combo);
    // Gives the signal back.
    ~MTreeCombo() override;

    // The object of the selected entry, or nothing.
    NodeListRef GetSelected() override;
    // Empties the entry list; the address and the last selection stay.
    void Clear() override;
    // Closes the last selection's chain, opens the chain down to object,
    // selects its entry and shows its address. Raises "null source" and
    // "Cannot find object".
    void DoSelect(NodeRef object) override;
    // Makes or refills the entry of the root, a child of the root, or an
    // object on the chain to the parent view's current object. Raises "null
    // source" and "Cannot find parent (make sure root is not filtered)".
    void DoUpdate(NodeRef object) override;
    // Deletes the object's own entry (its descendants' entries stay).
    void DoRemove(NodeRef object) override;

    // A user picked an entry.
    void OnSelect();

private:
    QStandardItem* EntryOf(const NodeRef& object) const;
    NodeRef ObjectOf(QStandardItem* entry) const;
    bool IsRoot(const NodeRef& object);
    QStandardItem* SelectedEntry() const;
    void ShowAddress(const NodeRef& object);

    QComboBox* combo_;
    std::map<int, QStandardItem*> entries_;
    std::map<QStandardItem*, NodeRef> objects_;
    Core::MString address_{""};
    NodeRef lastSelected_;
    std::unique_ptr<QObject> events_;
};

// A new empty entry at position (0 to the number of entries); the entries
// from there on move down one place. Raises "null target".
QStandardItem* InsertComboItem(QComboBox* combo, int position);
