// The base of every concrete view: root, parent, child views and filters,
// the update and removal protocol and the refresh from the tree.
//
// A concrete view does the work on its control in four hooks: DoUpdate and
// DoRemove (an object the filters let through changed or went away),
// DoEndUpdate (a batch ended) and DoSelect (an object became current), and
// replaces GetSelected and Clear. Notices pass on to every child view whether
// or not this view's filters showed the object. Operations that change the
// view refuse every thread but the main thread ("Only main thread allowed").
#pragma once

#include "Container/IList.h"
#include "IView.h"
#include "Object/Exception.h"

#include <cerrno>

class MViewImplDefault : public IView {
public:
    MViewImplDefault() = default;
    // Releases the parent, the filters, the root and the child views, in this
    // order; tells nobody.
    ~MViewImplDefault() override {
        parent_ = ViewRef();
        filters_ = Core::MReference<Core::IList<FilterRef>>();
        root_ = NodeRef();
        childViews_ = Core::MReference<Core::IList<ViewRef>>();
    }

    // DoUpdate when object is not deleted and the filters show it, then
    // Update on every child view.
    void Update(NodeRef object) override;
    // DoRemove when the filters show object, then Remove on every child view.
    void Remove(NodeRef object) override;
    // DoEndUpdate, then EndUpdate on every child view.
    void EndUpdate() override;
    // Appends view (no duplicate test) and makes this view its parent.
    void AddView(ViewRef view) override;
    ViewListRef GetViews() override;
    // Any thread.
    NodeRef GetRoot() override;
    // Stores a valid root and refreshes; raises "NULL root".
    void SetRoot(NodeRef root) override;
    // Clear, then Update for the root and every loaded object below it (a
    // node before its children, children in list order), then the root's
    // LoadChildren(true). Loads nothing itself. Raises "Tree root is null".
    void Refresh() override;
    void SetParent(ViewRef parent) override;
    // A view that keeps this default cannot give its selection.
    NodeListRef GetSelected() override {
        Core::Raise(31735205, "Not implemented");
    }
    // Any thread.
    ViewRef GetParent() override;
    NodeRef GetCurrent() override;
    // SetRoot with object on every child view, then DoSelect.
    void SetCurrent(NodeRef object) override;
    // A view that keeps this default cannot empty its control.
    void Clear() override { Core::Raise(22700491, "Not implemented"); }
    void SetFilter(FilterRef filter) override;
    // Appends filter, a null one too (null filters accept everything).
    void AddFilter(FilterRef filter) override;

    // Whether every filter accepts object.
    bool Show(NodeRef object);

    virtual void DoSelect(NodeRef /*object*/) {}
    // Checks the thread only; every concrete DoUpdate calls it first.
    virtual void DoUpdate(NodeRef object);
    virtual void DoRemove(NodeRef /*object*/) {}
    virtual void DoEndUpdate() {}

protected:
    ViewRef Self() const { return ViewRef(GetReference()); }
    // The child views; null until first needed.
    const Core::MReference<Core::IList<ViewRef>>& ChildViews() const { return childViews_; }

private:
    Core::MReference<Core::IList<ViewRef>> childViews_;
    NodeRef root_;
    Core::MReference<Core::IList<FilterRef>> filters_;
    ViewRef parent_;
};
