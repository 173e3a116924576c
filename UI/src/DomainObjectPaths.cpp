// The default node: paths, lookup by name and by path, loading along a path.
#include "MDomainObjectImplDefault.h"

#include "Container/MListImplVector.h"
#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "Platform/System.h"

#include <cerrno>
#include <typeinfo>

namespace {

constexpr int kGetPath = 25702268;
constexpr int kFindChild = 60565910;
constexpr int kFindNodeByChain = 88272586;
constexpr int kFindNodeByText = 17592197;
constexpr int kLoadPath = 50017975;

// A level may be a scheme with its "://" ("file://"): the path class would
// drop it, so it is hidden behind two bytes no UTF-8 text holds before the
// text becomes a path, and given back level by level.
const Core::MString kSchemeMark("://");
const Core::MString kSchemeHidden("#\xA4/");
const Core::MString kSchemeHiddenInLevel("#\xA4");

Core::MPathString LevelsOf(const Core::MString& text) { return Core::MPathString(text.Replace(kSchemeMark, kSchemeHidden)); }

Core::MString Level(const Core::MPathString& levels, int index) {
    return levels.GetLevel(index).Replace(kSchemeHiddenInLevel, kSchemeMark);
}

// text without its first count levels; empty when none remain.
Core::MString DropLevels(const Core::MString& text, int count) {
    const Core::MPathString levels = LevelsOf(text);
    if (count >= levels.GetDepth()) return Core::MString("");
    return Core::MString(levels.SubPath(count)).Replace(kSchemeHiddenInLevel, kSchemeMark);
}

// How many levels node lies below ancestor.
int LevelsBelow(const NodeRef& node, const NodeRef& ancestor) { return node->GetPath(false, ancestor)->Count(); }

constexpr int kMostPasses = 100;
constexpr int kTriesPerPass = 101;

}  // namespace

NodeListRef MDomainObjectImplDefault::GetPath(bool sameKind, NodeRef root) {
    return Core::Guarded(kGetPath, [&] {
        Core::ObjScopeLock lock(GetId32(), kGetPath);
        Core::MReference<Core::IList<NodeRef>> path(new Core::MListImplVector<NodeRef>);
        const std::type_info& kind = typeid(*this);
        NodeRef current = Self();
        while (current.IsValid() && !(current == root)) {
            if (sameKind && typeid(*current) != kind) break;
            path->Insert(0, current);
            current = current->GetParent();
        }
        return NodeListRef(path);
    });
}

NodeRef MDomainObjectImplDefault::FindChild(Core::MString name) {
    return Core::Guarded(kFindChild, [&] {
        Core::ObjScopeLock lock(GetId32(), kFindChild);
        if (name.Length() == 0) Core::Raise(54164291, "name is empty");
        if (!children_.IsValid()) return NodeRef();
        return children_->Get(name);
    });
}

NodeRef MDomainObjectImplDefault::FindNode(Core::MString path, bool closest) {
    return Core::Guarded(kFindNodeByText, [&] {
        Core::ObjScopeLock lock(GetId32(), kFindNodeByText);
        if (path.Length() == 0) Core::Raise(36519872, "path is empty");
        const Core::MPathString levels = LevelsOf(path);
        const int depth = levels.GetDepth();
        NodeRef current = Self();
        NodeRef deepest = current;
        for (int i = 0; i < depth && current.IsValid(); ++i) {
            current = current->FindChild(Level(levels, i));
            if (current.IsValid()) deepest = current;
        }
        return closest ? deepest : current;
    });
}

NodeRef MDomainObjectImplDefault::FindNode(NodeListRef chain, bool closest) {
    return Core::Guarded(kFindNodeByChain, [&] {
        Core::ObjScopeLock lock(GetId32(), kFindNodeByChain);
        if (!chain.IsValid()) Core::Raise(72305948, "path is null");
        const int count = chain->Count();
        NodeRef current = Self();
        NodeRef deepest = current;
        for (int i = 0; i < count && current.IsValid(); ++i) {
            current = current->FindChild(chain->Get(i)->GetName());
            if (current.IsValid()) deepest = current;
        }
        return closest ? deepest : current;
    });
}

// Each search may go down more than one level (where the tree is loaded
// already); the remaining path loses as many levels as the search went, so
// that the next search starts where this one ended.
void MDomainObjectImplDefault::LoadPath(Core::MPathString path) {
    Core::Guarded(kLoadPath, [&] {
        Core::ObjScopeLock lock(GetId32(), kLoadPath);
        if (path.Length() == 0) Core::Raise(81734566, "path is empty");
        NodeRef start = FindNode(Core::MString(path), true);
        if (!start.IsValid()) Core::Raise(29031187, "start node not found");
        Core::MString remaining = DropLevels(path, LevelsBelow(start, Self()));
        for (int pass = 0; pass < kMostPasses && remaining.Length() > 0; ++pass) {
            start->LoadChildren(true);
            Core::Platform::SleepMs(0);
            // A loader on another thread gets time to add the children.
            NodeRef next = start;
            for (int attempt = 0; attempt < kTriesPerPass && next == start; ++attempt) {
                Core::Platform::SleepMs(1);
                next = start->FindNode(remaining, true);
            }
            if (next == start) return;
            remaining = DropLevels(remaining, LevelsBelow(next, start));
            start = next;
        }
    });
}
