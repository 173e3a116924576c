/*
 * Lets through every XFSNode, and a UIFile only if it is a folder.
 */
#include "DirFilter.h"

#include "NodeKind.h"
#include "UIFile.h"
#include "XFSNode.h"

bool DirFilter::Accept(NodeRef node) {
    if (NodeAs<XFSNode>(node) != nullptr) return true;
    const UIFile* file = NodeAs<UIFile>(node);
    return file != nullptr && file->IsFolder();
}
