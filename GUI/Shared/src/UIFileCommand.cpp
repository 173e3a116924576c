// The editor's commands on a file-tree node: "rename", "open" and "state".
#include "UIFile.h"

#include "IViewHandler.h"
#include "JobNode.h"
#include "NodeKind.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "Platform/System.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace {

constexpr int kCommand = 61802856;
constexpr int kCommandLock = 67937337;
constexpr int kRename = 28033236;
constexpr int kOpenFolder = 64154959;
constexpr int kOpenFile = 28033236;
constexpr int kWaitForJob = 88685789;
constexpr int kWaitForJobLock = 48039354;
constexpr int kClearExclusionFirst = 35453386;
constexpr int kClearInclusionFirst = 84947157;
constexpr int kFindListRoot = 44923516;
constexpr int kDeleteLevels = 95289431;
constexpr int kAddOtherBranches = 77973615;
constexpr int kChooseSubtree = 71325210;
constexpr int kRefreshClearedSubtree = 42560305;
constexpr int kClear = 61297194;
constexpr int kCollapse = 34074551;
constexpr int kRefreshPath = 17374726;
constexpr int kRefreshSelectedSubtree = 30330732;
constexpr int kSelect = 72721852;
constexpr int kStateLevels[] = {74465236, 15718613, 44276740};

// The characters a new name may not hold; each becomes a blank.
constexpr char kRefusedInNames[] = {'_', '?', '"', '/', '\\', '<', '>', '*', '|', ':', '\r', '\n', '\t', '\b'};

Core::MString CleanName(Core::MString name) {
    for (char refused : kRefusedInNames) name = name.Replace(refused, ' ');
    return name.Trim();
}

// The node's parent when that is a UIFile, else the empty handle.
NodeRef ParentFile(const NodeRef& node) {
    NodeRef parent = node->GetParent();
    return NodeAs<UIFile>(parent) != nullptr ? parent : NodeRef();
}

void Refresh(const NodeRef& node) { node->Update(NodeRef()); }

// The node and every loaded node below it, parents first.
void RefreshSubtree(const NodeRef& node) {
    Refresh(node);
    if (!node->HasChildren()) return;
    const NodeListRef children = node->GetChildren();
    for (int i = 0; i < children->Count(); ++i) RefreshSubtree(children->Get(i));
}

JobNode& AsJobNode(const NodeRef& node) { return *NodeAs<JobNode>(node); }

// Renames from to to on disk without ever replacing an existing entry;
// errno tells the caller why when it fails.
bool RenameOnDisk(const Core::MString& from, const Core::MString& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

void UIFile::Command(Core::MString command, Core::MString argument) {
    Core::Guarded(kCommand, [&] {
        // Lets the view that sent the command finish its own repaint first.
        Core::Platform::SleepMs(5);
        Core::ObjScopeLock lock(GetId32(), kCommandLock);
        if (command == Core::MString("rename")) {
            Core::Guarded(kRename, [&] { RenameCommand(argument); });
        } else if (command == Core::MString("open")) {
            OpenCommand();
        } else if (command == Core::MString("state")) {
            Core::Guarded(kStateLevels[2], [&] {
                Core::Guarded(kStateLevels[1], [&] { Core::Guarded(kStateLevels[0], [&] { StateCommand(argument); }); });
            });
        }
    });
}

void UIFile::RenameCommand(const Core::MString& argument) {
    const Core::MString newName = CleanName(argument);
    const Core::MString oldName = GetName();
    if (newName.Length() == 0 || newName == Core::MString(".") || newName == Core::MString("..") ||
        newName == oldName)
        return;
    const Core::MURLString location(GetURL());
    const bool onDisk = location.GetType() == Core::MString("file");
    // A drive or a tree's own URL is no entry of a folder that could be renamed.
    if (onDisk && oldName.Pos('/') > 0) return;
    MDomainObjectImplDefault::Rename(newName);
    if (onDisk) {
        const Core::MPathString from = location.GetPath();
        const Core::MPathString to = from.Parent() + Core::MPathString(newName);
        if (!RenameOnDisk(from, to)) {
            const int error = errno;
            Core::LogError(kRename, std::string("Rename failed: ") + std::string(from.view()) + " -> " +
                                        std::string(to.view()), error);
            MDomainObjectImplDefault::Rename(oldName);
        }
    }
    Refresh(Self());
}

void UIFile::OpenCommand() {
    if (isFolder_) {
        Core::Guarded(kOpenFolder, [&] {
            // The view handler nearest the node among the observers of its path.
            Core::MReference<IViewHandler> handler;
            const NodeListRef path = GetPath(false, NodeRef());
            for (int i = 0; i < path->Count(); ++i) {
                const NodeRef element = path->Get(i);
                if (!element->HasObservers()) continue;
                const ObserverListRef observers = element->GetObservers();
                for (int j = 0; j < observers->Count(); ++j) {
                    const ObserverRef observer = observers->Get(j);
                    if (dynamic_cast<IViewHandler*>(observer.GetObject()) != nullptr)
                        handler = Core::MReference<IViewHandler>(observer);
                }
            }
            if (handler.IsValid()) handler->SetCurrent(Self());
        });
        return;
    }
    Core::Guarded(kOpenFile, [&] {
        Core::MURLString location(GetURL());
        if (location.GetType() != Core::MString("outlook")) return;
        // The mail file system may be missing: that is logged, not raised.
        try {
            Core::GetFileSystemHandler()->GetFileSystem(location)->Command(Core::MString("open"), Core::MString(""));
        } catch (...) {
            Core::LogCaught(kOpenFile);
        }
    });
}

void UIFile::StateCommand(const Core::MString& argument) {
    const JobNodeRef job = session_->GetJob();  // "Null reference" without a session
    if (!job.IsValid()) return;
    Core::Guarded(kWaitForJob, [&] { Core::ObjScopeLock wait(job->GetId32(), kWaitForJobLock); });

    Core::MString state = FileState();
    const Core::MString word(argument == Core::MString("right") ? "exclude" : "include");
    if (state == Core::MString("exclude") && word == Core::MString("include")) {
        Core::Guarded(kClearExclusionFirst, [&] { Command(Core::MString("state"), Core::MString("right")); });
        state = Core::MString("");
    }
    if (state == Core::MString("include") && word == Core::MString("exclude")) {
        Core::Guarded(kClearInclusionFirst, [&] { Command(Core::MString("state"), Core::MString("left")); });
        state = Core::MString("");
    }
    const NodeRef listRoot = Core::Guarded(kFindListRoot, [&] {
        const Core::MString path = Core::MString("Sources/") + word;
        NodeRef root = job->FindNode(path, false);
        if (NodeAs<JobNode>(root) == nullptr) root = job->AddNode(Core::MPathString(path), Core::MString(""));
        return root;
    });

    if (state.Pos(word) == 1) {
        Core::Guarded(kClear, [&] { ClearSelection(listRoot, word); });
    } else if (word == Core::MString("include") || state == Core::MString("include") ||
               state == Core::MString("include_sub")) {
        // An exclusion is recorded only below an inclusion.
        Core::Guarded(kSelect, [&] { Select(listRoot, word); });
    }
    // The job's selection changed: whoever follows its sources (the size
    // estimate, the jobs list) hears of it, as the list's edits tell no one.
    listRoot->Update(NodeRef());
}

void UIFile::ClearSelection(const NodeRef& listRoot, const Core::MString& word) {
    const NodeListRef path = SelectionPath();
    const NodeRef self = Self();
    NodeRef subtree;
    Core::Guarded(kDeleteLevels, [&] {
        const NodeRef own = listRoot->FindNode(path, false);
        if (own.IsValid()) {
            // The node's own entry (or an intermediate level): removed level
            // by level while the levels left empty stand for the node's ancestors.
            NodeRef entry = own;
            NodeRef node = self;
            while (entry.IsValid() && node.IsValid() && entry->GetName() == node->GetName()) {
                const NodeRef parent = entry->GetParent();
                entry->Delete();
                const bool emptied = parent.IsValid() && parent != listRoot && parent->GetChildCount() == 0 &&
                                     parent->GetValue() == Core::MString("");
                entry = emptied ? parent : NodeRef();
                node = ParentFile(node);
            }
            subtree = Core::Guarded(kChooseSubtree, [&] { return node.IsValid() ? node : path->Get(0); });
            return;
        }
        // An ancestor carries the word: its entry gives way to entries on
        // everything it covered except the branch down to this node.
        const NodeRef covering = listRoot->FindNode(path, true);
        if (!covering.IsValid() || covering == listRoot) return;
        covering->SetValue(Core::MString(""));
        const int k = covering->GetPath(true, listRoot)->Count();
        const int c = path->Count();
        NodeRef parent = covering->GetParent();
        covering->Delete();
        while (parent.IsValid() && parent != listRoot && parent->GetChildCount() == 0 &&
               parent->GetValue() == Core::MString("")) {
            const NodeRef above = parent->GetParent();
            parent->Delete();
            parent = above;
        }
        Core::Guarded(kAddOtherBranches, [&] {
            for (int j = k - 1; j <= c - 2; ++j) {
                const NodeRef element = path->Get(j);
                if (!element->HasChildren()) continue;
                const NodeListRef children = element->GetChildren();
                const Core::MString onPath = path->Get(j + 1)->GetName();
                for (int i = 0; i < children->Count(); ++i) {
                    const NodeRef child = children->Get(i);
                    if (child->GetName() != onPath) AsJobNode(listRoot).AddNode(child->GetPath(true, NodeRef()), word);
                }
                for (int i = 0; i < children->Count(); ++i) Refresh(children->Get(i));
                Refresh(element);
            }
            for (int j = 0; j <= k - 2; ++j) Refresh(path->Get(j));
        });
        subtree = self;
    });
    if (subtree.IsValid()) Core::Guarded(kRefreshClearedSubtree, [&] { RefreshSubtree(subtree); });
}

void UIFile::Select(const NodeRef& listRoot, const Core::MString& word) {
    const Core::MString location = GetURL();
    // The root folder and the catalogue's own list are never selected whole.
    if (location == Core::MString("file:///") || location == Core::MString("link://")) return;
    const NodeListRef path = SelectionPath();
    const NodeRef entry = AsJobNode(listRoot).AddNode(path, word);

    NodeRef upper = Core::Guarded(kCollapse, [&] {
        // When every loaded child of a folder carries the word, the folder's
        // level takes it in their place; a top-level node never does.
        NodeRef level = entry;
        NodeRef parentLevel = level->GetParent();
        NodeRef folder = ParentFile(Self());
        while (parentLevel.IsValid() && folder.IsValid() &&
               parentLevel->GetChildCount() == folder->GetChildCount()) {
            level = parentLevel;
            if (level->GetName().Pos("://") > 0) {
                folder = ParentFile(folder);
                break;
            }
            bool all = true;
            const NodeListRef children = folder->GetChildren();
            for (int i = 0; i < children->Count() && all; ++i) {
                auto* child = NodeAs<UIFile>(children->Get(i));
                all = child != nullptr && child->FileState() == word;
            }
            if (all) {
                level->SetValue(word);
                while (level->GetChildCount() > 0) level->GetChild(0)->Delete();
            }
            parentLevel = parentLevel->GetParent();
            folder = ParentFile(folder);
        }
        return folder;
    });
    Core::Guarded(kRefreshPath, [&] {
        for (int i = 0; i < path->Count(); ++i) Refresh(path->Get(i));
    });
    Core::Guarded(kRefreshSelectedSubtree, [&] { RefreshSubtree(upper.IsValid() ? upper : Self()); });
}
