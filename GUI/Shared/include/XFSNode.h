// The group nodes of the offered trees of sources and targets, read from
// "sources.xml" and "targets.xml". Their children are exactly those that
// LoadXFS or AddNode made; below them, UIFile nodes reach into file systems.
//
// Tree file: "<node ...>" elements with the attributes target, name, sort,
// icon and type; "</node>" closes the innermost open group.
//   target="URL"  a UIFile over the URL, shown as name; never a parent, so
//                 it must be written self-closing;
//   type="T"      a group named T, shown as name ("root" marks the top node,
//                 which takes the caller's name);
//   otherwise     a group named by name.
#pragma once

#include "Container/IList.h"
#include "IO/IByteStream.h"
#include "IO/MPathString.h"
#include "MDomainObjectImplDefault.h"
#include "Object/MReference.h"
#include "String/MString.h"
#include "UIFile.h"

class XFSNode : public MDomainObjectImplDefault {
public:
    using MDomainObjectImplDefault::AddNode;

    // Attached under parent; under an XFSNode it takes the parent's session.
    XFSNode(Core::MString name, NodeRef parent);
    ~XFSNode() override;

    void SetAltName(Core::MString name) { altName_ = name; }
    void SetSortKey(Core::MString key) { sortKey_ = key; }
    void SetIcon(Core::MString icon) { icon_ = icon; }
    // Nodes made under this one afterwards share session.
    void SetSession(UIFileSessionRef session) { session_ = session; }
    UIFileSessionRef GetSession() const { return session_; }

    // The tree is static: loading only takes the lock, unloading does nothing.
    void LoadChildren(bool now) override;
    void UnloadChildren() override {}
    // "Name": the display name, else the name; "Sort": the sort key; "Icon":
    // "22" for a display name holding "backup source", "29" for "backup
    // target" or "restore source", "28" for a name holding "agents" (any
    // case), else the icon field, else "1"; any other column "".
    Core::MString GetColumn(Core::MString column) override;
    Core::MString GetValue() override { return Core::MString(""); }
    void SetValue(Core::MString /*value*/) override {}

    // Finds or makes the groups of path below this node; returns the last.
    NodeRef AddNode(Core::MPathString path, Core::MString value) override;
    // The same with the names of chain's nodes joined into a path.
    NodeRef AddNode(NodeListRef chain, Core::MString value);

private:
    Core::MString altName_;
    Core::MString icon_;
    Core::MString sortKey_;
    UIFileSessionRef session_;
};

using XFSNodeRef = Core::MReference<XFSNode>;

// Reads the tree file into nodes under root and renames the group of type
// "root" to name; without one it fails with "Null reference" after making
// every node. Function code 46347730.
void LoadXFS(XFSNodeRef root, Core::MReference<Core::IByteStream> file, Core::MString name);

// Writes the XFSNode groups of root's tree, one "<_root name=..." line each
// and "</_root>" after a group's children, CR LF, no indent. Raises "Tree
// root is null" (17905200); function code 19756898.
void SaveXFS(XFSNodeRef root, Core::MReference<Core::IByteStream> out);
