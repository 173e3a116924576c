// The default node: construction, children, observers and notices.
#include "MDomainObjectImplDefault.h"

#include "Container/MListImplMultiset.h"
#include "Container/MListImplVector.h"
#include "IndexWalk.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"

#include <cerrno>
#include <utility>

namespace {

// Step codes for Core::Guarded and the object locks. TellObservers shares kUpdate;
// kUpdateObservers and kRemoveObservers mark the second lock, on the observer list itself.
constexpr int kConstruct = 35124001;
constexpr int kGetParent = 70219373;
constexpr int kHasChildren = 25004946;
constexpr int kGetChildren = 79353806;
constexpr int kAddChild = 83021142;
constexpr int kRemoveChild = 51424995;
constexpr int kHasObservers = 66098143;
constexpr int kGetObservers = 33418208;
constexpr int kAddObserver = 93987260;
constexpr int kRemoveObserver = 54945606;
constexpr int kUnloadChildren = 84830654;
constexpr int kUpdate = 55974901;
constexpr int kUpdateObservers = 92735908;
constexpr int kRemove = 62365052;
constexpr int kRemoveObservers = 14936789;

}  // namespace

// Links the node both ways, to its parent and into the parent's child list, but sends no Update
// notice.
MDomainObjectImplDefault::MDomainObjectImplDefault(Core::MString name, NodeRef parent) {
    Core::Guarded(kConstruct, [&] {
        parent_ = parent;
        if (name.Length() == 0) Core::Raise(54074845, "name is empty");
        deleted_ = false;
        SetName(name);
        // Comes last because it makes the node reachable from the tree, and the name must be set
        // by then: FindChild looks children up by name.
        if (parent.IsValid()) parent->AddChild(Self());
    });
}

// Takes only parentGuard_, not the object lock, so reading the parent never waits for a long
// operation on this node.
NodeRef MDomainObjectImplDefault::GetParent() {
    return Core::Guarded(kGetParent, [&] {
        std::lock_guard guard(parentGuard_);
        return parent_;
    });
}

// Changes this side of the link only; the child lists of the old and new parent are the caller's
// task.
void MDomainObjectImplDefault::SetParent(NodeRef parent) {
    // Must stay declared before the guard: locals die in reverse order, so if this was the last
    // reference, the old parent is destroyed with parentGuard_ already free.
    NodeRef old;  // released after the guard
    std::lock_guard guard(parentGuard_);
    old = std::move(parent_);
    parent_ = std::move(parent);
}

bool MDomainObjectImplDefault::HasChildren() {
    return Core::Guarded(kHasChildren, [&] {
        Core::ObjScopeLock lock(GetId32(), kHasChildren);
        return children_.IsValid() && children_->Count() > 0;
    });
}

// Makes the list on first use and hands out the node's own list, not a copy. After UnloadChildren
// has dropped an emptied list, the next call makes a new one.
NodeListRef MDomainObjectImplDefault::GetChildren() {
    return Core::Guarded(kGetChildren, [&] {
        Core::ObjScopeLock lock(GetId32(), kGetChildren);
        if (!children_.IsValid()) children_ = Core::MReference<Core::IList<NodeRef>>(new MListImplMultiset<NodeRef>);
        return NodeListRef(children_);
    });
}

// Does not set the child's parent; the constructor and Rename call this with the parent already in
// place.
void MDomainObjectImplDefault::AddChild(NodeRef child) {
    Core::Guarded(kAddChild, [&] {
        Core::ObjScopeLock lock(GetId32(), kAddChild);
        if (!child.IsValid()) Core::Raise(54779326, "Child is NULL," + std::string(GetName().view()));
        // A node among its own children would keep MarkSubtreeDeleted walking forever.
        if (child.GetReference() == GetReference()) Core::Raise(24816000, "Child equals parent");
        // Called only so that children_ exists; it takes the object lock a second time on this
        // thread.
        GetChildren();
        children_->Add(child);
    });
}

// The child keeps its parent reference, which Rename relies on to find the way back. Without a
// list nothing happens.
void MDomainObjectImplDefault::RemoveChild(NodeRef child) {
    Core::Guarded(kRemoveChild, [&] {
        Core::ObjScopeLock lock(GetId32(), kRemoveChild);
        if (children_.IsValid()) children_->Remove(child);
    });
}

bool MDomainObjectImplDefault::HasObservers() {
    return Core::Guarded(kHasObservers, [&] {
        Core::ObjScopeLock lock(GetId32(), kHasObservers);
        return observers_.IsValid() && observers_->Count() > 0;
    });
}

ObserverListRef MDomainObjectImplDefault::GetObservers() {
    return Core::Guarded(kGetObservers, [&] {
        Core::ObjScopeLock lock(GetId32(), kGetObservers);
        if (!observers_.IsValid())
            observers_ = Core::MReference<Core::IList<ObserverRef>>(new Core::MListImplVector<ObserverRef>);
        return ObserverListRef(observers_);
    });
}

void MDomainObjectImplDefault::AddObserver(ObserverRef observer) {
    Core::Guarded(kAddObserver, [&] {
        Core::ObjScopeLock lock(GetId32(), kAddObserver);
        if (!observer.IsValid())
            Core::Raise(68451473, "Observer is NULL," + std::string(GetName().view()));
        // A node observing itself would call its own Update from TellObservers without end.
        if (observer.GetReference() == GetReference())
            Core::Raise(62198851, "Observer equals observable");
        GetObservers();
        observers_->Add(observer);
    });
}

void MDomainObjectImplDefault::RemoveObserver(ObserverRef observer) {
    Core::Guarded(kRemoveObserver, [&] {
        Core::ObjScopeLock lock(GetId32(), kRemoveObserver);
        if (!observer.IsValid()) Core::Raise(53289269, "observer is null");
        // An observer that is not registered is ignored; only a null one raises.
        if (observers_.IsValid() && observers_->Contains(observer)) observers_->Remove(observer);
    });
}

void MDomainObjectImplDefault::UnloadChildren() {
    Core::Guarded(kUnloadChildren, [&] {
        Core::ObjScopeLock lock(GetId32(), kUnloadChildren);
        // Each child's Delete calls back into RemoveChild here, so the list shrinks during the
        // walk; this reference keeps it alive meanwhile.
        const auto children = children_;
        IndexWalk(children, [](const NodeRef& child) { child->Delete(); });
        // With three children, three Deletes bring the count to 0 and the list goes; if a child
        // remains, the list stays.
        if (children_.IsValid() && children_->Count() == 0) children_ = Core::MReference<Core::IList<NodeRef>>();
    });
}

// A null source means this node. The notice climbs first and observers are told on the way back:
// for root/a/b, an update of b reaches the observers of root, then a, then b, each with b as
// source.
void MDomainObjectImplDefault::Update(NodeRef source) {
    Core::Guarded(kUpdate, [&] {
        Core::ObjScopeLock lock(GetId32(), kUpdate);
        if (!source.IsValid()) source = Self();
        if (!source.IsValid()) Core::Raise(48254874, "Source is NULL");
        const NodeRef parent = GetParent();
        if (parent.IsValid()) parent->Update(source);
        TellObservers(source);
    });
}

// Tells this node's observers only, without passing the notice to the parent.
void MDomainObjectImplDefault::TellObservers(NodeRef source) {
    Core::Guarded(kUpdate, [&] {
        Core::ObjScopeLock lock(GetId32(), kUpdate);
        if (!source.IsValid()) source = Self();
        const auto observers = observers_;
        if (!observers.IsValid()) return;
        // A failing observer ends the pass but not the change that was made:
        // it is logged, and the caller goes on. A list that cannot be locked
        // (a lock cycle) ends the pass silently.
        try {
            Core::ObjScopeLock listLock(observers->GetId32(), kUpdateObservers);
            try {
                IndexWalk(observers, [&](const ObserverRef& observer) { observer->Update(source); });
            } catch (...) {
                Core::LogCaught(kUpdate);
            }
        } catch (...) {
        }
    });
}

// Only sends the notice; unlinking is left to Delete, which calls this while the parent is still
// set so that the notice can climb. Unlike in TellObservers, an observer's failure is not
// swallowed here but ends the walk and goes to the caller.
void MDomainObjectImplDefault::Remove(NodeRef source) {
    Core::Guarded(kRemove, [&] {
        Core::ObjScopeLock lock(GetId32(), kRemove);
        if (!source.IsValid()) source = Self();
        if (!source.IsValid()) Core::Raise(64369988, "Source is NULL");
        const NodeRef parent = GetParent();
        if (parent.IsValid()) parent->Remove(source);
        const auto observers = observers_;
        if (!observers.IsValid()) return;
        // Locked like Update's pass, so that observers that come and go on
        // other threads do not race the walk.
        Core::ObjScopeLock listLock(observers->GetId32(), kRemoveObservers);
        IndexWalk(observers, [&](const ObserverRef& observer) { observer->Remove(source); });
    });
}
