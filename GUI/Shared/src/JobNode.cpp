// The job node: value, path-based creation, the jobs list's columns and
// commands, and the change-detection checksum.
#include "JobNode.h"

#include "Container/IList.h"
#include "Uitools.h"
#include "NodeKind.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <sched.h>

#include <cerrno>
#include <cstdint>

namespace {

constexpr int kConstruct = 31165252;
constexpr int kAddNodeByPath = 12709535;
constexpr int kAddNodeByChain = 93193667;
constexpr int kGetValue = 29899785;
constexpr int kSetValue = 93933805;
constexpr int kGetColumn = 33786437;
constexpr int kGetColumnType = 57670851;
constexpr int kGetColumnChild = 71640035;
constexpr int kCommand = 48910738;
constexpr int kGetChecksum = 34726059;

// The checksum: sum of b * (p * A + B) over the value bytes (wrapping 32-bit),
// then mod M, plus C. It never leaves the process, so only the widths matter.
constexpr uint32_t kChecksumA = 20011;     // < 2^15
constexpr uint32_t kChecksumB = 7919;      // < 2^15
constexpr uint32_t kChecksumM = 16777213;  // < 2^24
constexpr uint32_t kChecksumC = 524287;    // < 2^20

// CleanNewName blanks colons, so the rename command cannot give a job this name.
const Core::MString kChecksumNodeName(":Checksum");

// Adds the value bytes of node and its subtree, depth first, to sum.
void AddValuesToChecksum(const NodeRef& node, uint32_t& sum, uint32_t& position) {
    // LoadJob stores the checksum inside the job itself; counting that node would make the result
    // depend on the previous checksum.
    if (node->GetName() == kChecksumNodeName) return;
    const Core::MString value = node->GetValue();
    for (unsigned char byte : value.view()) {
        // The weight grows with the position, so order matters: "ab" adds 97 * 7919 + 98 * 27930 =
        // 3505283, while "ba" adds 3485272.
        sum += static_cast<uint32_t>(byte) * (position * kChecksumA + kChecksumB);
        // The position runs on across nodes, which makes the order of siblings count. Names do not
        // enter the sum, so renaming a node leaves it unchanged.
        ++position;
    }
    if (!node->HasChildren()) return;
    NodeListRef children = node->GetChildren();
    for (int i = 0; i < children->Count(); ++i) AddValuesToChecksum(children->Get(i), sum, position);
}

}  // namespace

JobNode::JobNode(Core::MString name, NodeRef parent, Core::MString value)
    : MDomainObjectImplDefault(name, parent) {
    Core::Guarded(kConstruct, [&] { value_ = value; });
}

JobNode::~JobNode() {
    Core::GuardedNoThrow(kConstruct, [&] { value_ = Core::MString(""); });
}

// Takes only valueGuard_ and not the object lock, so a reader need not wait for a longer operation
// on this node, such as Command, to finish. The copy is made while the guard is held.
Core::MString JobNode::GetValue() {
    return Core::Guarded(kGetValue, [&] {
        std::lock_guard guard(valueGuard_);
        return value_;
    });
}

void JobNode::SetValue(Core::MString value) {
    Core::Guarded(kSetValue, [&] {
        // The object lock comes first and valueGuard_ second; code that needs both has to keep
        // this order to avoid a deadlock.
        Core::ObjScopeLock lock(GetId32(), kSetValue);
        Core::MString replaced;  // the old text goes after the guard
        std::lock_guard guard(valueGuard_);
        replaced = value_;
        value_ = value;
    });
}

// Finds or creates one level of a path. A child of that name that is not a JobNode is not reused;
// a new JobNode is made under the same parent.
NodeRef JobNode::ChildJobNode(const NodeRef& parent, const Core::MString& name) {
    NodeRef child = parent->FindChild(name);
    if (NodeAs<JobNode>(child) != nullptr) return child;
    return NodeRef(new JobNode(name, parent));
}

// Walks down from this node, creating the levels that are missing and keeping the values of those
// it passes; only the last node's value is set. An empty path has depth 0 and sets the value of
// this node itself.
NodeRef JobNode::AddNode(Core::MPathString path, Core::MString value) {
    return Core::Guarded(kAddNodeByPath, [&] {
        Core::ObjScopeLock lock(GetId32(), kAddNodeByPath);
        NodeRef current(GetReference());
        const int depth = path.GetDepth();
        for (int level = 0; level < depth; ++level) current = ChildJobNode(current, path.GetLevel(level));
        current->SetValue(value);
        return current;
    });
}

NodeRef JobNode::AddNode(NodeListRef chain, Core::MString value) {
    return Core::Guarded(kAddNodeByChain, [&] {
        Core::ObjScopeLock lock(GetId32(), kAddNodeByChain);
        NodeRef current(GetReference());
        // Only the names of the chain's nodes are used; the nodes themselves are neither moved nor
        // changed. An empty chain sets this node's own value.
        for (int i = 0; i < chain->Count(); ++i) current = ChildJobNode(current, chain->Get(i)->GetName());
        current->SetValue(value);
        return current;
    });
}

// Resolves a column in a fixed order: "Icon" and "Name" directly, "Type" composed from two
// settings, and anything else from the child of that name.
Core::MString JobNode::GetColumn(Core::MString column) {
    return Core::Guarded(kGetColumn, [&]() -> Core::MString {
        Core::ObjScopeLock lock(GetId32(), kGetColumn);
        if (column == Core::MString("Icon")) return Core::MString("0");
        if (column == Core::MString("Name")) return GetName();

        NodeListRef children = GetChildren();
        if (column == Core::MString("Type")) {
            // When this node is missing, "Type" falls through to the child lookup below, where a
            // child called "Type" still counts before "N/A" is given.
            NodeRef backupType = FindNode(Core::MString("Settings/Backup/BackupType"), false);
            if (backupType.IsValid()) {
                return Core::Guarded(kGetColumnType, [&]() -> Core::MString {
                    Core::ObjScopeLock listLock(children->GetId32(), kGetColumnType);
                    NodeRef scheduleType;
                    NodeRef schedule = FindChild(Core::MString("Schedule"));
                    // Only the first entry under "Schedule" is consulted. The count is checked
                    // first because an empty schedule has no child 0.
                    if (schedule.IsValid() && schedule->GetChildCount() > 0)
                        scheduleType = schedule->GetChild(0)->FindChild(Core::MString("Type"));
                    // Without a schedule type the column shows "N/A", even though the backup type
                    // is known.
                    if (!scheduleType.IsValid()) return Core::MString("N/A");
                    Core::MString text = backupType->GetValue();
                    const Core::MString kind = scheduleType->GetValue();
                    // A backup type "Full" with schedule type "Daily" shows "Full - Daily"; with
                    // "Never" it shows just "Full".
                    if (!(kind == Core::MString("Never"))) text += Core::MString(" - ") + kind;
                    return text;
                });
            }
        }
        return Core::Guarded(kGetColumnChild, [&]() -> Core::MString {
            Core::ObjScopeLock listLock(children->GetId32(), kGetColumnChild);
            NodeRef child = FindChild(column);
            if (child.IsValid()) {
                // A child of another kind raises an error instead of showing its value.
                if (NodeAs<JobNode>(child) == nullptr) Core::Raise(66512618, "null n");
                return child->GetValue();
            }
            // The exact spelling wins; only when it finds nothing is the lower-case name tried, so
            // "Status" can also be answered by a child "status".
            child = FindChild(column.LowerCase());
            if (child.IsValid()) {
                if (NodeAs<JobNode>(child) == nullptr) Core::Raise(55494607, "null n");
                return child->GetValue();
            }
            // A job without a backup type has no type to show either.
            if (column == Core::MString("Type")) return Core::MString("N/A");
            return Core::MString("");
        });
    });
}

// Each refused character becomes a blank instead of vanishing, so "a/b" turns into "a b" and the
// words stay apart. A name made up only of such characters comes out empty.
Core::MString JobNode::CleanNewName(Core::MString argument) {
    static constexpr char kRefused[] = {'_', '?', '"', '/', '\\', '<', '>', '*', '|', ':', '\r', '\n', '\t', '\b'};
    for (char refused : kRefused) argument = argument.Replace(refused, ' ');
    return argument.Trim();
}

void JobNode::Command(Core::MString command, Core::MString argument) {
    Core::Guarded(kCommand, [&] {
        Core::ObjScopeLock lock(GetId32(), kCommand);
        if (command == Core::MString("open")) {
            UiCommon::GotoPage(Core::MString("backup/files"));
            return;
        }
        // Commands other than "open" and "rename" are ignored without an error.
        if (!(command == Core::MString("rename"))) return;

        // The new name: refused characters blanked, then one " (2)" per
        // sibling that it matches (trimmed, any case), scanning on with the
        // lengthened name.
        Core::MString newName = CleanNewName(argument);
        NodeRef self(GetReference());
        NodeListRef siblings = GetParent()->GetChildren();
        for (int i = 0; i < siblings->Count(); ++i) {
            NodeRef sibling = siblings->Get(i);
            // The job's own present name is no clash, so changing just its case, "job" to "Job",
            // adds no suffix.
            if (sibling == self) continue;
            if (newName.Trim().LowerCase() == sibling->GetName().Trim().LowerCase()) newName += " (2)";
        }

        const auto registry = Core::IObjectRegistry::GetInstance();
        // Get raises for a name nothing was stored under: ask first.
        Core::MReference<Core::IObject> deleted = registry->Exists("backup/jobs/delete") ? registry->Get("backup/jobs/delete") : Core::MReference<Core::IObject>();
        // This has to come before Rename, while GetName still returns the old name. If no list of
        // the expected type is registered, the old name is not recorded.
        if (auto* oldNames = deleted.IsValid() ? dynamic_cast<Core::IList<Core::MString>*>(deleted.GetObject()) : nullptr)
            oldNames->Add(GetName());
        Rename(newName);
        Core::IObjectRegistry::GetInstance()->Set("backup/current_job", Core::MReference<Core::IObject>(self));
        // The notice goes out last, so observers that look at the job find the new name and the
        // current job already in place.
        Update(NodeRef());
    });
}

Core::MString JobNode::GetChecksum() {
    return Core::Guarded(kGetChecksum, [&] {
        sched_yield();
        Core::ObjScopeLock lock(GetId32(), kGetChecksum);
        uint32_t sum = 0;
        uint32_t position = 0;
        // Both counters start at zero on each call and are passed by reference through the whole
        // subtree, so equal values in equal order give the same result.
        AddValuesToChecksum(NodeRef(GetReference()), sum, position);
        // The remainder is at most 16777212, so the result lies between 524287 and 17301499 and
        // the addition cannot wrap. A job whose values are all empty gives 524287.
        return Core::MString(static_cast<unsigned int>(sum % kChecksumM + kChecksumC));
    });
}
