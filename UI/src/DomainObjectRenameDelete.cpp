// The default node: renaming in place and deleting a subtree.
#include "MDomainObjectImplDefault.h"

#include "IndexWalk.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"

#include <cerrno>
#include <vector>

namespace {

constexpr int kRename = 36646807;
constexpr int kRenameRestore = 60872373;
constexpr int kDelete = 90750267;
constexpr int kMarkDeleted = 53274181;

}  // namespace

void MDomainObjectImplDefault::Rename(Core::MString newName) {
    Core::Guarded(kRename, [&] {
        Core::ObjScopeLock lock(GetId32(), kRename);
        const NodeRef self = Self();
        const Core::MString oldName = GetName();
        NodeRef parent = GetParent();
        if (parent.IsValid()) parent->RemoveChild(self);
        try {
            NameIsNotIndex();
            SetName(newName);
            parent = GetParent();
            if (parent.IsValid()) parent->AddChild(self);
        } catch (...) {
            // A node that stays out of its parent's list would silently drop
            // out of the tree (and out of a saved job): it goes back under
            // its old name before the failure is raised.
            Core::GuardedNoThrow(kRenameRestore, [&] {
                NameIsNotIndex();
                SetName(oldName);
                const NodeRef back = GetParent();
                if (back.IsValid()) back->AddChild(self);
            });
            throw;
        }
        Update(NodeRef());
    });
}

void MDomainObjectImplDefault::Delete() {
    Core::Guarded(kDelete, [&] {
        Core::ObjScopeLock lock(GetId32(), kDelete);
        deleted_ = true;
        const NodeRef self = Self();
        if (!self.IsValid()) Core::Raise(50687235, "Tree root is null");
        MarkSubtreeDeleted();
        const auto children = children_;
        IndexWalk(children, [](const NodeRef& child) { child->Delete(); });
        Remove(NodeRef());
        const NodeRef parent = GetParent();
        if (parent.IsValid()) parent->RemoveChild(self);
        SetParent(NodeRef());
    });
}

// Without recursion, so that the depth of the subtree does not matter. Only
// loaded children are visited; nothing is loaded.
void MDomainObjectImplDefault::MarkSubtreeDeleted() {
    Core::Guarded(kMarkDeleted, [&] {
        std::vector<Core::MReference<MDomainObjectImplDefault>> pending{Core::MReference<MDomainObjectImplDefault>(Self())};
        while (!pending.empty()) {
            const Core::MReference<MDomainObjectImplDefault> node = pending.back();
            pending.pop_back();
            node->deleted_ = true;
            for (int i = node->GetChildCount() - 1; i >= 0; --i)
                pending.emplace_back(node->GetChild(i));
        }
    });
}
