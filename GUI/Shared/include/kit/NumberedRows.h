// Lists whose rows are a node's children named by their number ("001",
// "002", ...), such as a job's schedule rules and its backup targets.
#pragma once

#include "IDomainObject.h"

#include <functional>
#include <string>
#include <vector>

namespace Kit {

// The names of node's children, in their order.
std::vector<std::string> ChildNames(const NodeRef& node);

// Renames root's children to idOf(1), idOf(2), ... in their order; a child
// that already carries its name is left alone.
void RenumberChildren(const NodeRef& root, const std::function<std::string(int)>& idOf);

}  // namespace Kit
