// The node of the job editor's selection trees: one entry that a file-system
// plug-in offers under a URL (a drive, folder or file, a registry key, a mail
// item, a search result, a shortcut of the link catalogue).
//
// Two kinds of node exist, told apart by their names. A top-level node is
// named by a tree file's target URL ("file://", "registry://"), shown under
// its alternative name, and hangs below an XFSNode. Every other node is named
// by the entry name its parent's file system reports ("/home" for a drive,
// "Docs", "a.txt") and takes its parent's session.
//
// The selection path of a node is its unbroken run of UIFile ancestors from
// the top-level node down to itself; its names are the levels under which the
// node is recorded in the job's "Sources/include" and "Sources/exclude". The
// node's URL joins those names with "/", putting none after a text that
// already ends in "/": "file://", "/home", "a.txt" give "file:///home/a.txt".
//
// Every operation locks the node by its object id (re-entrant for the
// holding thread). Listing and details run synchronously on the calling
// thread, as a rule the main thread.
#pragma once

#include "Container/IList.h"
#include "IO/MURLString.h"
#include "MDomainObjectImplDefault.h"
#include "Object/MReference.h"
#include "String/MString.h"
#include "UIFileSession.h"

#include <cstdint>
#include <map>

class UIFile_LoadChildren;
class UIFile_LoadDetails;

class UIFile : public MDomainObjectImplDefault {
public:
    // A node named name, attached under parent (may be empty). Under a UIFile
    // it takes the parent's session in place of session. A drive (a mount
    // point, or a URL naming one) gets its kind's caption: "Local Disk",
    // "CD Drive", "Network Drive" or "Removable Disk".
    UIFile(Core::MString name, NodeRef parent, UIFileSessionRef session);
    ~UIFile() override;

    // The display name that the "Name" column shows when it is not empty.
    void SetAltName(Core::MString name);

    // The node's state in the session's job: "include", "include_sub",
    // "include_par", "exclude", "exclude_sub", "exclude_par" or "". An
    // exclusion on the path decides before any inclusion, "include_par" wins
    // over "exclude_par". Raises "session not initialized" without a session.
    Core::MString FileState();

    // The texts of the views' columns (names compared exactly):
    //   "Name"      the display name, else the name; a saved search shows as
    //               "\"<words>\" in <folder>", a found item without its
    //               location, a mail item ("...;<flag>0;.msg") as its subject
    //               (and from then on with the type "Mail" and picture 24 or 25);
    //   "InFolder"  a found item's location; "From", "Sent": a mail item's;
    //   "Type"      the caption, else "Folder" or "File";
    //   "Size"      whole kilobytes in groups ("1 234 KB"), "" for folders;
    //   "Icon"      the image number; "StateIcon" the state's picture
    //               (1 none, 2 include_par, 3 include(_sub), 5 exclude_par,
    //               6 exclude, 7 exclude_sub), -1 for a top-level node.
    // Any other column is read from the node's properties ("" when absent).
    Core::MString GetColumn(Core::MString column) override;

    // Lists the node's folder through its file system: with full false only
    // up to the first subfolder (enough for an expand mark), with full true
    // every entry. Each depth runs once until UnloadChildren; files list nothing.
    void LoadChildren(bool full) override;
    // Deletes the children and forgets that they were listed; a top-level
    // node keeps its children.
    void UnloadChildren() override;
    // Gives the node its picture in the session's image list, once until the
    // node falls out of the loader's pending list.
    void LoadDetails() override;

    // The editor's actions; any other command does nothing.
    //   "rename" newName: refused characters become blanks, the result is
    //       trimmed; "", "." and ".." change nothing. A local entry is renamed
    //       on disk as well, never over an existing one; when that fails the
    //       node keeps its old name and the failure is logged. The job's
    //       source lists keep the old name.
    //   "open": a folder becomes the current object of the nearest view
    //       handler observing its path; a mail item is opened by its file system.
    //   "state" "left" (or any text but "right") includes, "right" excludes:
    //       a node already in that list leaves it, else it is added. When all
    //       loaded children of a folder carry the word, the folder's level
    //       takes it in their place (never a top-level node's); clearing a
    //       node below a selected folder gives the folder's other branches
    //       entries of their own. An exclusion is recorded only below an
    //       inclusion. Nothing happens without a job in the session.
    void Command(Core::MString command, Core::MString argument) override;

    // The unbroken run of UIFile ancestors, top-level node first, this node last.
    NodeListRef SelectionPath();
    // The names of the selection path joined into the node's URL.
    Core::MString GetURL();

    // The fields the loaders fill. Like the loaders, readers and writers of
    // these run on the tree's one thread (the main thread).
    UIFileSessionRef GetSession() const { return session_; }
    bool IsFolder() const { return isFolder_; }
    void SetFolder(bool folder) { isFolder_ = folder; }
    bool IsHidden() const { return isHidden_; }
    int64_t GetSize() const { return size_; }
    int GetIconIndex() const { return iconIndex_; }
    Core::MString GetTypeCaption() const { return typeCaption_; }
    bool ChildrenLoaded() const { return childrenLoaded_; }
    bool ChildrenLoadedFull() const { return childrenLoadedFull_; }
    bool DetailsRequested() const { return detailsRequested_; }
    // Inserts or replaces the property name (a further column value).
    void SetProperty(const Core::MString& name, const Core::MString& value);
    // The property name; "" when it is not set.
    Core::MString GetProperty(const Core::MString& name);

private:
    friend class UIFile_LoadChildren;
    friend class UIFile_LoadDetails;

    NodeRef Self() const { return NodeRef(GetReference()); }
    Core::MString NameColumn();
    Core::MString IconColumn();
    void RenameCommand(const Core::MString& argument);
    void OpenCommand();
    void StateCommand(const Core::MString& argument);
    void ClearSelection(const NodeRef& listRoot, const Core::MString& word);
    void Select(const NodeRef& listRoot, const Core::MString& word);

    Core::MString altName_;
    bool isFolder_ = true;
    bool isHidden_ = false;
    bool detailsRequested_ = false;
    int64_t size_ = 0;
    int iconIndex_ = 0;
    Core::MString typeCaption_;
    bool childrenLoaded_ = false;
    bool childrenLoadedFull_ = false;
    UIFileSessionRef session_;
    std::map<Core::MString, Core::MString> properties_;
};

using UIFileRef = Core::MReference<UIFile>;
