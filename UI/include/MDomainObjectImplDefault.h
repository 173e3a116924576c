// The default domain node, base of every node class of the system (job
// nodes, source and target nodes, file nodes).
//
// A node is constructed with its name and its parent, to which it attaches
// itself; it stays in its parent's child list (and so alive) until Delete,
// RemoveChild or the parent's UnloadChildren takes it out. The child list and
// the observer list are made when first needed. Operations lock the node by
// its object id (re-entrant for the holding thread) and keep the lock across
// their calls into parents, children, observers and lists. Lock order: notices
// lock from a node up to the root; UnloadChildren and Delete lock from a node
// down; FindNode locks a parent before its child; Rename and Delete take the
// parent's lock after the node's.
#pragma once

#include "Container/IList.h"
#include "IDomainObject.h"

#include <atomic>
#include <mutex>

class MDomainObjectImplDefault : public IDomainObject {
public:
    // Names the node and attaches it to a valid parent (through the parent's
    // AddChild); a null parent makes a root. Raises "name is empty".
    MDomainObjectImplDefault(Core::MString name, NodeRef parent);

    // Sends no notice: by the time the last handle goes, no parent lists the node.
    ~MDomainObjectImplDefault() override {
        children_ = Core::MReference<Core::IList<NodeRef>>();
        observers_ = Core::MReference<Core::IList<ObserverRef>>();
        SetParent(NodeRef());
        deleted_ = true;
    }

    // Tells the observers of this node and of every ancestor, the root's
    // first, that source (this node for a null source) has changed. An
    // observer that fails is logged and ends the pass; Update itself then
    // returns normally.
    void Update(NodeRef source) override;
    // Update's pass over this node's own observers only, without the climb
    // to the root: for a caller that walks the ancestors itself, as a loader
    // that builds a deep tree does (Update from every node would climb its
    // whole depth).
    void TellObservers(NodeRef source);
    // The same for a removal; a failing observer makes Remove fail.
    void Remove(NodeRef source) override;

    NodeRef GetParent() override;
    NodeListRef GetPath(bool sameKind, NodeRef root) override;
    bool HasChildren() override;
    NodeListRef GetChildren() override;
    NodeRef FindChild(Core::MString name) override;
    NodeRef FindNode(NodeListRef chain, bool closest) override;
    NodeRef FindNode(Core::MString path, bool closest) override;
    // Adds child at its place in name order (no test for duplicates or for
    // the child's own parent). Raises "Child is NULL,<name>" and "Child equals parent".
    void AddChild(NodeRef child) override;
    // Takes child out of the child list; "Item not found" when it is not there.
    void RemoveChild(NodeRef child) override;
    bool HasObservers() override;
    ObserverListRef GetObservers() override;
    // Appends observer (an observer added twice hears twice). Raises
    // "Observer is NULL,<name>" and "Observer equals observable".
    void AddObserver(ObserverRef observer) override;
    // Takes out the first entry of observer, if any; raises "observer is null".
    void RemoveObserver(ObserverRef observer) override;
    void LoadChildren(bool /*now*/) override {}
    // Deletes every child; the child list is dropped once it is empty.
    void UnloadChildren() override;
    void LoadDetails() override {}
    void UnloadDetails() override {}
    // Makes the nodes along path load their children, waiting up to 101 ms at
    // each level for a loader on another thread, for at most 100 levels. It
    // keeps this node locked meanwhile. The last node's children are not
    // loaded. Raises "path is empty" and "start node not found".
    void LoadPath(Core::MPathString path) override;
    Core::MString GetColumn(Core::MString /*column*/) override { return Core::MString(""); }
    void Command(Core::MString /*command*/, Core::MString /*argument*/) override {}
    // Moves the node to its new name's place among its siblings, then sends
    // Update. When the move fails, the node goes back under its old name.
    void Rename(Core::MString newName) override;
    // Marks the loaded subtree deleted, deletes the children, tells the
    // removal (so observers hear a subtree's removals bottom-up), then leaves
    // the parent. Raises "Tree root is null" for a node without an id.
    void Delete() override;
    bool CanDelete() override { return true; }
    bool IsValid() override { return !deleted_; }

private:
    // This node's own handle.
    NodeRef Self() const { return NodeRef(GetReference()); }
    // Replaces the parent handle; the old parent is released after the guard.
    void SetParent(NodeRef parent);
    // Sets the deleted flag of this node and of every loaded node below it.
    void MarkSubtreeDeleted();

    Core::MReference<Core::IList<NodeRef>> children_;
    Core::MReference<Core::IList<ObserverRef>> observers_;
    // The parent may be read without the node lock (views, GetPath), so its
    // handle has a guard of its own, held only to copy or swap it.
    std::mutex parentGuard_;
    NodeRef parent_;
    std::atomic<bool> deleted_{false};
};
