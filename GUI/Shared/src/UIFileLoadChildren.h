// The listing of one file-tree node's folder, run inside LoadChildren on the
// calling thread: one child UIFile per entry of the node's file system.
#pragma once

#include "IDomainObject.h"
#include "IO/IFileSystem.h"
#include "Object/MReference.h"
#include "Thread/MRunnable.h"

class UIFile_LoadChildren : public Core::MRunnable {
public:
    // full false stops after the first folder entry (a probe).
    UIFile_LoadChildren(NodeRef startNode, bool full);

    // Switches the busy cursor on, lists startNode, switches it off again
    // (also when the listing fails).
    void Run() override;

private:
    void ListNode(const NodeRef& node);
    // The file system of url opened on its path; the empty handle (logged)
    // when it cannot be had.
    Core::MReference<Core::IFileSystem> OpenFileSystem(const NodeRef& node);

    NodeRef startNode_;
    Core::MReference<Core::IFileSystem> fileSystem_;
    bool full_;
};
