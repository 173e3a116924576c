// The sources of a job, in the order the engine walks them.
//
// At construction the iterator collects every node valued "include" below
// the job's "Sources/include" (depth first, a node before its children),
// leaving out a source that lies inside one collected before it: that walk
// takes the inner source's files, once, by the same exclusions (on the local
// file system only where the inner source's links lead inside it too). It
// hands the job's password to the shared restore-password object
// ("restore_pwd2") so that encrypted archives open without asking, and reads
// the job's excluded extensions ("Settings/Backup/Exclude") and excluded
// places (the nodes valued "exclude" below "Sources/exclude").
//
//     MSourceIterator sources(job);
//     for (bool more = sources.First(); more; more = sources.Next()) {
//         auto fs = sources.GetFileSystem();
//         auto rule = sources.GetIncludeStrategy();
//         ... walk fs with rule ...
//     }
//
// The list does not change after construction. GetURL, GetFileSystem and
// GetIncludeStrategy need a current source (First or Next answered true).
// One object serves one thread and takes no lock; the job tree is only read.
#pragma once

#include "IncludeStrategy.h"
#include "JobNode.h"

#include "IO/IFileSystem.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <vector>

class MSourceIterator : public Core::IObject {
public:
    // Raises "35732514,65438809,job null, ..." for an empty handle, and the
    // registry's "Unable to find object: restore_pwd2" when the job has a
    // password and nothing holds that name.
    explicit MSourceIterator(JobNodeRef job);

    // The first source; false when there is none. In a verify run mail
    // sources (URL holding "Agents/Microsoft Outlook") are passed over.
    bool First();
    // The following source, passing over mail sources in a verify run; false
    // past the last one.
    bool Next();
    // The URL of the current source, its levels joined (JoinLevels).
    Core::MString GetURL();
    // The file system of GetURL, opened on its path; for a source that its
    // file system cannot open as a folder (a file), standing on its entry in
    // the parent folder. Raises the handler's "Unknown url type: " for a
    // scheme that nothing serves, and "Unable to open source: <path>" for a
    // local path that does not exist.
    Core::MReference<Core::IFileSystem> GetFileSystem();
    // A new MIncludeChanged when "Settings/Backup/BackupType" is exactly
    // "Incremental", else a new MIncludeAll, with the excluded extensions and
    // the excluded places of the current source's scheme.
    IncludeStrategyRef GetIncludeStrategy();

    // The URL that a chain of selection levels names: the names in order,
    // with "/" before each but the first unless the text so far is at most
    // two characters long or ends with "/" (so after "://" too):
    // "file:///", "home", "ann" give "file:///home/ann"; "file://", "/abs"
    // give "file:///abs".
    static Core::MString JoinLevels(const std::vector<Core::MString>& names);

private:
    // The current index, moved past mail sources in a verify run; whether it
    // stands on a source.
    bool Settle();
    // The nodes from root down (root included) whose value is value, a node
    // before its children, children in their stored order.
    static std::vector<NodeRef> NodesValued(const NodeRef& root, const char* value);
    // The URL of the levels from below root down to node.
    static Core::MString UrlBelow(const NodeRef& node, const NodeRef& root);

    JobNodeRef job_;
    NodeRef includeRoot_;
    std::vector<NodeRef> sources_;
    std::vector<Core::MString> excludedUrls_;
    Core::MString excludedExtensions_{""};
    int current_ = 0;
};
