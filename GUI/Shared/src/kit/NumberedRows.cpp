/*
 * Reads the names of a node's children and renames the children after their positions, skipping a
 * child that has gone while the loop runs.
 */
#include "kit/NumberedRows.h"

namespace Kit {

std::vector<std::string> ChildNames(const NodeRef& node) {
    std::vector<std::string> names;
    const int count = node->GetChildCount();
    for (int i = 0; i < count; ++i) {
        const NodeRef child = node->GetChild(i);
        if (child.IsValid()) names.emplace_back(child->GetName().view());
    }
    return names;
}

void RenumberChildren(const NodeRef& root, const std::function<std::string(int)>& idOf) {
    for (int k = 0; k < root->GetChildCount(); ++k) {
        const NodeRef child = root->GetChild(k);
        if (!child.IsValid()) continue;  // gone meanwhile
        // Ids count from 1, so the child at k = 0 gets idOf(1).
        const Core::MString id(idOf(k + 1).c_str());
        if (child->GetName() != id) child->Rename(id);
    }
}

}  // namespace Kit
