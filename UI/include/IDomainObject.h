// A node of an observable tree of named objects: the job document, the trees
// of offered sources and targets, the file-selection trees.
//
// A node has a parent (none for a root), children kept in name order, and
// observers. A change climbs to the root before any observer hears it, so the
// observers of the root hear first and those of the changed node last.
// Children and details may be loaded on demand. Views read a node through
// GetColumn ("Name", "Sort", "Icon", "StateIcon" and the keys of list
// columns) and send it commands ("rename" with the new text, "state" with
// "left" or "right", "open" with ""). Nodes lock themselves by object id; the
// locks are re-entrant for the holding thread.
#pragma once

#include "Container/IList.h"
#include "IDomainObserver.h"
#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <cerrno>

class IDomainObject;

// A node handle, a handle of a list of node handles, an observer handle.
using NodeRef = Core::MReference<IDomainObject>;
using NodeListRef = Core::MReference<Core::IConstList<NodeRef>>;
using ObserverRef = Core::MReference<IDomainObserver>;
using ObserverListRef = Core::MReference<Core::IConstList<ObserverRef>>;

// Virtual operations, in slot order after those of IDomainObserver: the list
// below, from GetParent to AttachObject. The last three have bodies here.
class IDomainObject : public IDomainObserver {
public:
    using Core::IObject::GetValue;
    using Core::IObject::SetValue;

    // The parent; null for a root and for a deleted node.
    virtual NodeRef GetParent() = 0;
    // The chain from the top down to this node, this node included, ending
    // before root (a null root never matches). With sameKind, only the
    // unbroken run of ancestors of this node's own class. A new list.
    virtual NodeListRef GetPath(bool sameKind, NodeRef root) = 0;
    // Whether children are loaded; loads nothing.
    virtual bool HasChildren() = 0;
    // The live list of loaded children in name order; never null.
    virtual NodeListRef GetChildren() = 0;
    // The first loaded child of exactly that name, or null; raises "name is empty".
    virtual NodeRef FindChild(Core::MString name) = 0;
    // The node reached by the names of chain's nodes, level by level; with
    // closest, the deepest node reached instead of null for a missing level.
    virtual NodeRef FindNode(NodeListRef chain, bool closest) = 0;
    // The same with the levels of a text path ("/" or "\" between levels; a
    // scheme with its "://" makes one level).
    virtual NodeRef FindNode(Core::MString path, bool closest) = 0;
    virtual void AddChild(NodeRef child) = 0;
    virtual void RemoveChild(NodeRef child) = 0;
    virtual bool HasObservers() = 0;
    // The live observer list; never null.
    virtual ObserverListRef GetObservers() = 0;
    virtual void AddObserver(ObserverRef observer) = 0;
    virtual void RemoveObserver(ObserverRef observer) = 0;
    // Loads the children; now says that they are wanted at once (expanded,
    // refreshed, on a path) rather than merely drawn. They arrive as updates.
    virtual void LoadChildren(bool now) = 0;
    // Deletes every child.
    virtual void UnloadChildren() = 0;
    virtual void LoadDetails() = 0;
    virtual void UnloadDetails() = 0;
    // Makes the nodes along path load their children, level by level.
    virtual void LoadPath(Core::MPathString path) = 0;
    // The text of a display column; "" when the node has none.
    virtual Core::MString GetColumn(Core::MString column) = 0;
    // A user's action on the node.
    virtual void Command(Core::MString command, Core::MString argument) = 0;
    // A new name and with it a new place among the siblings.
    virtual void Rename(Core::MString newName) = 0;

    // The node's own text value; the plain node has none.
    virtual Core::MString GetValue() { return Core::MString(""); }
    virtual void SetValue(Core::MString /*value*/) {}
    // Creates the nodes of path below this node and gives the last one value;
    // the plain node refuses.
    virtual NodeRef AddNode(Core::MPathString /*path*/, Core::MString /*value*/) {
        Core::Raise(47471366, "AddNode not implemented");
    }

    // Takes the node and its loaded subtree out of the tree, marked deleted.
    virtual void Delete() = 0;
    // Whether the user may be offered to delete the node.
    virtual bool CanDelete() = 0;
    // False once Delete has begun on the node or an ancestor.
    virtual bool IsValid() = 0;

    // The number of loaded children.
    virtual int GetChildCount() {
        return Core::Guarded(95990154, [&] { return HasChildren() ? GetChildren()->Count() : 0; });
    }
    // The loaded child at index; raises "No children" and "Out of range".
    virtual NodeRef GetChild(int index) {
        return Core::Guarded(78816276, [&] {
            if (!HasChildren()) Core::Raise(20844016, "No children");
            NodeListRef children = GetChildren();
            if (index >= children->Count()) Core::Raise(53019088, "Out of range");
            return children->Get(index);
        });
    }
    // Nothing in the system attaches objects; kept for the slot order.
    virtual void AttachObject(int /*kind*/, NodeRef /*object*/) {
        Core::Guarded(89721036, [] {});
    }
};
