/*
 * Gives views their common behaviour: a root, filters, child views and the route that calls take
 * through them. Update, Remove, SetCurrent and EndUpdate combine the view's own part, done in a
 * Do... method, with a call to its child views. Refresh rebuilds the view by sending the tree's
 * objects through Update, parents before their children. Apart from simple getters and the filter
 * setters, the methods insist on the main thread.
 */
#include "MViewImplDefault.h"

#include "Container/MListImplVector.h"
#include "IndexWalk.h"
#include "MainThreadCheck.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"

#include <cerrno>
#include <vector>

namespace {

constexpr int kRefreshChildrenLock = 84854346;

}  // namespace

// A node deleted since its update was queued is not shown: its removal may
// have been delivered already, and showing it would bring back what is gone.
void MViewImplDefault::Update(NodeRef object) {
    Core::Guarded(93614016, [&] {
        RequireMainThread(26822540);
        // A null handle does not count as deleted; it goes on to the filters and DoUpdate, where
        // MTreeView raises an error.
        const bool deleted = object.IsValid() && !object->IsValid();
        if (!deleted && Show(object)) DoUpdate(object);
        // Told even when this view's filters refuse the object, since child views decide by their
        // own.
        IndexWalk(childViews_, [&](const ViewRef& view) { view->Update(object); });
    });
}

void MViewImplDefault::Remove(NodeRef object) {
    Core::Guarded(73337537, [&] {
        RequireMainThread(97574419);
        if (Show(object)) DoRemove(object);
        IndexWalk(childViews_, [&](const ViewRef& view) { view->Remove(object); });
    });
}

void MViewImplDefault::EndUpdate() {
    RequireMainThread(36555377);
    DoEndUpdate();
    IndexWalk(childViews_, [](const ViewRef& view) { view->EndUpdate(); });
}

void MViewImplDefault::AddView(ViewRef view) {
    Core::Guarded(46106601, [&] {
        RequireMainThread(27289386);
        // Creates the list if this is the first child view.
        GetViews();
        childViews_->Add(view);
        view->SetParent(Self());
    });
}

ViewListRef MViewImplDefault::GetViews() {
    return Core::Guarded(57822158, [&] {
        RequireMainThread(49848284);
        if (!childViews_.IsValid()) childViews_ = Core::MReference<Core::IList<ViewRef>>(new Core::MListImplVector<ViewRef>);
        return ViewListRef(childViews_);
    });
}

NodeRef MViewImplDefault::GetRoot() {
    return Core::Guarded(26494085, [&] { return root_; });
}

void MViewImplDefault::SetRoot(NodeRef root) {
    Core::Guarded(89956743, [&] {
        RequireMainThread(24519631);
        // Checked before the assignment, so a null root leaves the old one in place.
        if (!root.IsValid()) Core::Raise(92849925, "NULL root");
        root_ = root;
        Refresh();
    });
}

// Each object's children are read under its lock, so that a worker adding or
// deleting children meanwhile cannot shift them under the walk.
void MViewImplDefault::Refresh() {
    Core::Guarded(86019954, [&] {
        RequireMainThread(97940438);
        // Comes before the root check, so a view without a root ends up empty as well as raising
        // the error.
        Clear();
        const NodeRef root = GetRoot();
        if (!root.IsValid()) Core::Raise(17905200, "Tree root is null");
        std::vector<NodeRef> pending{root};
        while (!pending.empty()) {
            const NodeRef object = pending.back();
            pending.pop_back();
            {
                Core::ObjScopeLock lock(object->GetId32(), kRefreshChildrenLock);
                // Pushed last to first, because the stack gives back the newest entry: for
                // children A and B, B is pushed, then A, and A is handled with all below it before
                // B.
                for (int i = object->GetChildCount() - 1; i >= 0; --i) {
                    NodeRef child = object->GetChild(i);
                    if (child.IsValid()) pending.push_back(std::move(child));
                }
            }
            // Runs after the lock is released, so no object is locked while views work. The parent
            // is delivered before its children leave the stack, as MTreeView drops an object whose
            // parent has no item.
            Update(object);
        }
        root->LoadChildren(true);
    });
}

void MViewImplDefault::SetParent(ViewRef parent) {
    RequireMainThread(48263476);
    parent_ = parent;
}

ViewRef MViewImplDefault::GetParent() { return parent_; }

NodeRef MViewImplDefault::GetCurrent() {
    return Core::Guarded(42703796, [&] {
        const NodeListRef selected = GetSelected();
        // With several selected objects the first one counts as current.
        return selected->Count() == 0 ? NodeRef() : selected->Get(0);
    });
}

void MViewImplDefault::SetCurrent(NodeRef object) {
    Core::Guarded(32916560, [&] {
        RequireMainThread(54830401);
        // Child views show the contents of the current object, so it becomes their root.
        IndexWalk(childViews_, [&](const ViewRef& view) { view->SetRoot(object); });
        DoSelect(object);
    });
}

void MViewImplDefault::SetFilter(FilterRef filter) {
    // Replaces all earlier filters, while AddFilter adds a further condition to them.
    if (filters_.IsValid()) filters_->Clear();
    AddFilter(filter);
}

void MViewImplDefault::AddFilter(FilterRef filter) {
    if (!filters_.IsValid()) filters_ = Core::MReference<Core::IList<FilterRef>>(new Core::MListImplVector<FilterRef>);
    filters_->Add(filter);
}

bool MViewImplDefault::Show(NodeRef object) {
    return Core::Guarded(99271883, [&] {
        RequireMainThread(36944356);
        bool shown = true;
        IndexWalk(filters_, [&](const FilterRef& filter) {
            // An object must pass all filters, and with none it is shown. The result also tells
            // the walk whether to go on: a refusal has to end it, or the next filter would
            // overwrite the answer.
            shown = filter->Accept(object);
            return shown;
        });
        return shown;
    });
}

// Overrides can call this first for the thread check, as MTreeView does.
void MViewImplDefault::DoUpdate(NodeRef /*object*/) { RequireMainThread(86260638); }
