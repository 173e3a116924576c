// The listing of one file-tree node's folder, run inside LoadChildren on the
// calling thread: one child UIFile per entry of the node's file system.
#pragma once

#include "IDomainObject.h"
#include "IO/IFileSystem.h"
#include "Object/MReference.h"
#include "Thread/MRunnable.h"

// The file system that the listings inside an archive share: one archive
// at a time, replaced when a listing in another archive starts.
Core::MReference<Core::IFileSystem> ListedArchiveFileSystem();

class UIFile_LoadChildren : public Core::MRunnable {
public:
    // full false stops after the first folder entry (a probe).
    UIFile_LoadChildren(NodeRef startNode, bool full);

    // Switches the busy cursor on, lists startNode, switches it off again
    // (also when the listing fails).
    void Run() override;

private:
    void ListNode(const NodeRef& node);
    // The file system of node's URL opened on its path; the empty handle
    // (logged) when it cannot be had.
    Core::MReference<Core::IFileSystem> OpenFileSystem(const NodeRef& node);

    NodeRef startNode_;
    Core::MReference<Core::IFileSystem> fileSystem_;
    bool full_;
};
