// Job trees for the walk tests: a job root and the levels below it, each a
// job node, made one level at a time (a level name may hold "://", which a
// path text would take apart).
#pragma once

#include "JobNode.h"
#include "NodeKind.h"

#include <initializer_list>

namespace BackupTest {

inline JobNodeRef NewJob(const char* name = "job") {
    return JobNodeRef(new JobNode(Core::MString(name), NodeRef()));
}

// The node at the end of levels below from, made where missing; the last
// one gets value.
inline NodeRef AddLevels(const NodeRef& from, std::initializer_list<const char*> levels, const char* value) {
    NodeRef current = from;
    for (const char* level : levels) {
        NodeRef child = current->FindChild(Core::MString(level));
        current = NodeAs<JobNode>(child) != nullptr ? child : NodeRef(new JobNode(Core::MString(level), current));
    }
    current->SetValue(Core::MString(value));
    return current;
}

}  // namespace BackupTest
