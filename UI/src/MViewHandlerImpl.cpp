/*
 * Collects changes of domain objects from any thread and hands them to the views in limited
 * batches on the main thread. Update, Remove and SetRoot merely store their argument; DoUpdate,
 * run once for a pass, applies a waiting root, delivers updates, then removals, and closes with
 * EndUpdate. queueGuard_ covers both queues, the two roots and the current object, and is never
 * held during a call to a view. The view list is used under the object's own lock.
 */
#include "MViewHandlerImpl.h"

#include "Container/MListImplVector.h"
#include "IndexWalk.h"
#include "MainThreadCheck.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"

#include <cerrno>
#include <utility>

namespace {

constexpr int kUpdate = 31823941;
constexpr int kRemove = 77373681;
constexpr int kAddView = 79967212;
constexpr int kGetViews = 51401236;
constexpr int kGetRoot = 18119638;
constexpr int kSetRoot = 90111218;
constexpr int kRefresh = 76930983;
constexpr int kGetSelected = 70328624;
constexpr int kGetCurrent = 72478391;
constexpr int kSetCurrent = 87188777;
constexpr int kDoUpdate = 75226444;
constexpr int kRootChange = 21592125;
constexpr int kUpdatePass = 60946364;
constexpr int kRemovalPass = 35750386;
constexpr int kEndOfBatch = 14600706;
// The operations that call views check the thread before they change
// anything, so that a call from a worker leaves queues and roots as they were.
constexpr int kAddViewThread = 42455012;
constexpr int kRefreshThread = 45970796;
constexpr int kSetCurrentThread = 71205627;
constexpr int kDoUpdateThread = 57076719;

// Two null handles, or two handles of one object.
bool SameObject(const NodeRef& a, const NodeRef& b) {
    // One null and one valid handle count as different, which is how setting or dropping a root is
    // noticed.
    if (!a.IsValid() || !b.IsValid()) return a.IsValid() == b.IsValid();
    return a.GetReference() == b.GetReference();
}

}  // namespace

void MViewHandlerImpl::Update(NodeRef object) {
    Core::Guarded(kUpdate, [&] {
        if (!object.IsValid()) Core::Raise(55372416, "Source is NULL");
        std::lock_guard guard(queueGuard_);
        // Repeated updates of one object are not merged; they are delivered one by one in order of
        // arrival.
        updates_.push_back(std::move(object));
    });
}

void MViewHandlerImpl::Remove(NodeRef object) {
    Core::Guarded(kRemove, [&] {
        if (!object.IsValid()) Core::Raise(97293714, "Source is NULL");
        std::lock_guard guard(queueGuard_);
        removals_.push_back(std::move(object));
    });
}

void MViewHandlerImpl::AddView(ViewRef view) {
    Core::Guarded(kAddView, [&] {
        RequireMainThread(kAddViewThread);
        Core::ObjScopeLock lock(GetId32(), kAddView);
        if (!view.IsValid()) Core::Raise(91054466, "null view");
        // Called for its effect: it creates the list that the next line adds to. It takes the same
        // object lock again on this thread, so that lock has to be re-entrant.
        GetViews();
        views_->Add(view);
        // The view gets no root here. ApplyPendingRoot hands one over when the root changes, so
        // views should be added before the root is applied.
        view->SetParent(ViewRef(GetReference()));
    });
}

ViewListRef MViewHandlerImpl::GetViews() {
    return Core::Guarded(kGetViews, [&] {
        Core::ObjScopeLock lock(GetId32(), kGetViews);
        if (!views_.IsValid()) views_ = Core::MReference<Core::IList<ViewRef>>(new Core::MListImplVector<ViewRef>);
        return ViewListRef(views_);
    });
}

NodeRef MViewHandlerImpl::GetRoot() {
    return Core::Guarded(kGetRoot, [&] {
        std::lock_guard guard(queueGuard_);
        // This is the root already applied to the views, not one still waiting in pendingRoot_.
        return root_;
    });
}

void MViewHandlerImpl::SetRoot(NodeRef root) {
    Core::Guarded(kSetRoot, [&] {
        NodeRef replaced;  // released after the guard
        std::lock_guard guard(queueGuard_);
        // The root waits for the next DoUpdate. If A and then B are set between two passes, the
        // views see B alone.
        replaced = std::exchange(pendingRoot_, std::move(root));
    });
}

void MViewHandlerImpl::Refresh() {
    Core::Guarded(kRefresh, [&] {
        RequireMainThread(kRefreshThread);
        Core::ObjScopeLock lock(GetId32(), kRefresh);
        // Views are emptied in any case but refilled just when there is a root, since a default
        // view's Refresh raises an error without one. A null root thus leaves them empty.
        IndexWalk(views_, [](const ViewRef& view) { view->Clear(); });
        if (GetRoot().IsValid()) IndexWalk(views_, [](const ViewRef& view) { view->Refresh(); });
    });
}

NodeListRef MViewHandlerImpl::GetSelected() {
    return Core::Guarded(kGetSelected, [&] {
        Core::MReference<Core::IList<NodeRef>> selected(new Core::MListImplVector<NodeRef>);
        // Added without a test, so with nothing current the entry is a null handle rather than the
        // list being empty.
        selected->Add(GetCurrent());
        return NodeListRef(selected);
    });
}

NodeRef MViewHandlerImpl::GetCurrent() {
    return Core::Guarded(kGetCurrent, [&] {
        std::lock_guard guard(queueGuard_);
        return current_;
    });
}

void MViewHandlerImpl::SetCurrent(NodeRef object) {
    Core::Guarded(kSetCurrent, [&] {
        RequireMainThread(kSetCurrentThread);
        Core::ObjScopeLock lock(GetId32(), kSetCurrent);
        {
            NodeRef replaced;  // released after the guard
            std::lock_guard guard(queueGuard_);
            // Stored before the views are told, so a view that asks for the current object
            // meanwhile gets the new one.
            replaced = std::exchange(current_, object);
        }
        IndexWalk(views_, [&](const ViewRef& view) { view->SetCurrent(object); });
    });
}

void MViewHandlerImpl::DoUpdate() {
    Core::Guarded(kDoUpdate, [&] {
        RequireMainThread(kDoUpdateThread);
        Core::ObjScopeLock lock(GetId32(), kDoUpdate);
        // Comes first, so that the queued changes meet views that already show the new root.
        ApplyPendingRoot();
        // Without a view list nothing is taken from the queues and the entries wait.
        if (!views_.IsValid()) return;
        // Updates go before removals, so an object with both in one pass ends up removed.
        Deliver(updates_, true, kUpdatePass);
        Deliver(removals_, false, kRemovalPass);
        // Sent even when both queues were empty, so views can count on it as the end of a pass.
        Core::Guarded(kEndOfBatch, [&] { IndexWalk(views_, [](const ViewRef& view) { view->EndUpdate(); }); });
    });
}

// The outgoing root is locked only by its own RemoveObserver: the main thread
// holds no node lock while it refreshes the views, so it never waits for a
// worker that climbs to the root with a node locked.
void MViewHandlerImpl::ApplyPendingRoot() {
    NodeRef pending;
    NodeRef outgoing;
    {
        std::lock_guard guard(queueGuard_);
        pending = pendingRoot_;
        outgoing = root_;
    }
    // pendingRoot_ keeps its value after a change, so equal roots are the normal state and most
    // passes end here.
    if (SameObject(pending, outgoing)) return;
    Core::Guarded(kRootChange, [&] {
        if (outgoing.IsValid()) outgoing->RemoveObserver(SelfAsObserver());
        {
            std::lock_guard guard(queueGuard_);
            // Must be set before Refresh below, which asks GetRoot whether there is anything to
            // show.
            root_ = pending;
        }
        if (pending.IsValid()) {
            // Observing starts before the views walk the tree, so a change made during the walk is
            // queued and not missed.
            pending->AddObserver(SelfAsObserver());
            IndexWalk(views_, [&](const ViewRef& view) { view->SetRoot(pending); });
        }
        Refresh();
    });
}

bool MViewHandlerImpl::TakeOldest(std::deque<NodeRef>& queue, NodeRef& object) {
    // Locked for one object at a time, so workers can go on queueing while the views handle it.
    std::lock_guard guard(queueGuard_);
    if (queue.empty()) return false;
    object = std::move(queue.front());
    queue.pop_front();
    return true;
}

void MViewHandlerImpl::Deliver(std::deque<NodeRef>& queue, bool update, int stepCode) {
    Core::Guarded(stepCode, [&] {
        NodeRef object;
        // The limit is tested before the take, so no entry is removed and then left undelivered.
        // With kBatchLimit + 5 entries waiting, 5 stay for the next pass.
        for (int delivered = 0; delivered < kBatchLimit && TakeOldest(queue, object); ++delivered) {
            IndexWalk(views_, [&](const ViewRef& view) {
                if (update)
                    view->Update(object);
                else
                    view->Remove(object);
            });
        }
    });
}
