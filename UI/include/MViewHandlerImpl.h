// A page's view handler: it observes the root of one tree, queues the
// notices that reach it on any thread, and applies them to the page's views
// on the main thread, at most 100 updates and 100 removals per DoUpdate.
//
// Workers that change the tree only append to a queue under a short guard of
// the handler's own: they never wait for the main thread's pass, which holds
// the handler's object lock while it calls the views. A root given with
// SetRoot takes effect at the next DoUpdate. The handler is itself a view:
// its views see it as their parent, and a selection passed to its SetCurrent
// goes at once to every view.
//
// The destructor does not detach the handler from its root: a page gives the
// handler a null root and calls DoUpdate once before it lets it go.
#pragma once

#include "Container/IList.h"
#include "IViewHandler.h"

#include <deque>
#include <mutex>

class MViewHandlerImpl : public IViewHandler {
public:
    MViewHandlerImpl() = default;
    ~MViewHandlerImpl() override {
        current_ = NodeRef();
        pendingRoot_ = NodeRef();
        root_ = NodeRef();
        removals_.clear();
        updates_.clear();
        views_ = Core::MReference<Core::IList<ViewRef>>();
    }

    // Queue object for the views; any thread. Raise "Source is NULL".
    void Update(NodeRef object) override;
    void Remove(NodeRef object) override;
    void EndUpdate() override {}
    // Appends view and becomes its parent; raises "null view". Main thread.
    void AddView(ViewRef view) override;
    ViewListRef GetViews() override;
    // The root the views show (not one given since the last DoUpdate).
    NodeRef GetRoot() override;
    // Remembers root (null allowed) for the next DoUpdate; any thread.
    void SetRoot(NodeRef root) override;
    // Clears every view, then, with a root, refreshes every view. Main thread.
    void Refresh() override;
    // A list of one entry, the current object (a null entry when there is none).
    NodeListRef GetSelected() override;
    NodeRef GetCurrent() override;
    // Stores object (null allowed) and passes it to every view. Main thread.
    void SetCurrent(NodeRef object) override;
    // Applies a pending root (the views get SetRoot and a refresh), then up
    // to 100 queued updates and 100 queued removals, oldest first, updates
    // before removals, then EndUpdate on every view, also when nothing was
    // queued. Without views nothing leaves the queues. Main thread.
    void DoUpdate() override;

    // At most this many updates, and as many removals, per DoUpdate.
    static constexpr int kBatchLimit = 100;

private:
    ObserverRef SelfAsObserver() const { return ObserverRef(GetReference()); }
    void ApplyPendingRoot();
    // Takes the oldest object of queue; false when it is empty.
    bool TakeOldest(std::deque<NodeRef>& queue, NodeRef& object);
    void Deliver(std::deque<NodeRef>& queue, bool update, int stepCode);

    Core::MReference<Core::IList<ViewRef>> views_;
    // The queues, the roots and the current object are shared with the
    // threads that change the tree; each access holds queueGuard_ briefly.
    std::mutex queueGuard_;
    std::deque<NodeRef> updates_;
    std::deque<NodeRef> removals_;
    NodeRef root_;
    NodeRef pendingRoot_;
    NodeRef current_;
};
