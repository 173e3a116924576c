// A node of a backup job: a domain node with a text value. A setting is
// addressed by the path of names from the job's root ("Settings/Backup/
// BackupType", "Targets/001/Location"); the root's name is the job's name and
// jobs hang under a job-list node. Nodes whose names begin with ":" (":Checksum",
// ":Format") live in memory only and are never written to a job file.
#pragma once

#include "Container/IList.h"
#include "IO/MPathString.h"
#include "MDomainObjectImplDefault.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <mutex>

class JobNode : public MDomainObjectImplDefault {
public:
    using MDomainObjectImplDefault::AddNode;

    // Names the node, attaches it to parent (may be null) and gives it value.
    // Raises "name is empty" for an empty name.
    JobNode(Core::MString name, NodeRef parent, Core::MString value = Core::MString(""));
    ~JobNode() override;

    // A copy of the value; takes no lock.
    Core::MString GetValue() override;
    // Replaces the value under the node's lock; observers are not told.
    void SetValue(Core::MString value) override;

    // Walks path ("/" between levels) down from this node, creating every
    // missing level as a JobNode with an empty value (a child of that name
    // that is no JobNode does not count), sets the last node's value and
    // returns it. Holds this node's lock for the whole walk; no notice.
    NodeRef AddNode(Core::MPathString path, Core::MString value) override;
    // The same with the names of chain's nodes, in list order, as the levels.
    NodeRef AddNode(NodeListRef chain, Core::MString value);

    // The columns of the jobs list: "Icon" is "0", "Name" the name, "Type"
    // the backup type joined by " - " with the first schedule's type (unless
    // "Never"), "N/A" without both; any other column the value of the child of
    // that name, or of its lower-case form, else "".
    Core::MString GetColumn(Core::MString column) override;

    // "open" switches the editor to the page "backup/files"; "rename" gives the
    // job a cleaned, sibling-unique new name (see the implementation).
    void Command(Core::MString command, Core::MString argument) override;

    // The change-detection checksum of the values of this subtree (":Checksum"
    // left out), as decimal text. Names do not enter it.
    Core::MString GetChecksum();

private:
    // Finds or makes the child name of parent as a JobNode.
    static NodeRef ChildJobNode(const NodeRef& parent, const Core::MString& name);
    // The text after step 1 and 2 of "rename".
    Core::MString CleanNewName(Core::MString argument);

    std::mutex valueGuard_;  // the value is read without the node lock
    Core::MString value_;
};

using JobNodeRef = Core::MReference<JobNode>;
