// The one walk over a job tree that the page's debug aids share: the root,
// then each child's subtree in the order of the child lists, each node with
// its depth (0 for the root). Children that leave a list while it is walked
// make no node be skipped, so the walk may run beside changes of the tree
// on other threads.
#pragma once

#include "IDomainObject.h"
#include "IndexWalk.h"

namespace JobList {

template <class Visit>
void WalkJobTree(const NodeRef& node, Visit&& visit, int depth = 0) {
    if (!node.IsValid()) return;
    visit(node, depth);
    if (!node->HasChildren()) return;
    IndexWalk(node->GetChildren(), [&](const NodeRef& child) {
        WalkJobTree(child, visit, depth + 1);
        return true;
    });
}

}  // namespace JobList
