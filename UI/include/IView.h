// Views: what mirrors a tree of domain objects into one control, and the
// filters that decide which objects a view shows.
//
// A view has a root (the object whose tree it shows), a parent view (the view
// or view handler that drives it) and child views. The current object of a
// view is the first object of its selection and the root of its child views,
// so selecting in one view shows the selected object in the views below.
// Everything that changes a view runs on the main thread.
#pragma once

#include "Container/IList.h"
#include "IDomainObject.h"
#include "IDomainObserver.h"
#include "Object/IObject.h"
#include "Object/MReference.h"

class IView;
class IFilter;

using ViewRef = Core::MReference<IView>;
using ViewListRef = Core::MReference<Core::IConstList<ViewRef>>;
using FilterRef = Core::MReference<IFilter>;

// Virtual operations, in slot order after Update and Remove of
// IDomainObserver: EndUpdate to AddFilter as listed. SetParent, GetParent,
// Clear, SetFilter and AddFilter have empty defaults.
class IView : public IDomainObserver {
public:
    // The end of a batch of updates and removals.
    virtual void EndUpdate() = 0;
    // Adds a child view and becomes its parent.
    virtual void AddView(ViewRef view) = 0;
    // The live list of child views; never null.
    virtual ViewListRef GetViews() = 0;
    virtual NodeRef GetRoot() = 0;
    // A new root, and with it a new content of the control.
    virtual void SetRoot(NodeRef root) = 0;
    // Rebuilds the control from the loaded part of the root's tree.
    virtual void Refresh() = 0;
    virtual void SetParent(ViewRef /*parent*/) {}
    // The objects selected in the control; never null.
    virtual NodeListRef GetSelected() = 0;
    virtual ViewRef GetParent() { return ViewRef(); }
    // The first selected object, or null.
    virtual NodeRef GetCurrent() = 0;
    // Roots the child views at object and selects it.
    virtual void SetCurrent(NodeRef object) = 0;
    // Empties the control.
    virtual void Clear() {}
    // Replaces every filter by one.
    virtual void SetFilter(FilterRef /*filter*/) {}
    virtual void AddFilter(FilterRef /*filter*/) {}
};

// A test an object must pass to be shown. One operation after those of
// Core::IObject.
class IFilter : public Core::IObject {
public:
    // Whether a view may show object.
    virtual bool Accept(NodeRef object) = 0;
};
