// The file system of the URL scheme "search": every file and folder below a
// root folder of another file system whose name matches a mask list, listed
// as one flat folder (SearchPath.h gives the path and result-name texts).
//
// The walk goes through the other file system's own operations,
// breadth-first: the root's entries in the order it gives them, then each
// folder met, in the order met, each to its end before the next. It never
// lists the same folder path twice and goes at most 256 levels deep (the cut
// is logged). Each Next is one action "Searching" of the shared progress
// handler, polled for cancelling on every tenth step of a counter that all
// searches of the process share; a cancelled Next answers false and a later
// Next goes on where it stopped.
//
// Open answers 0: it takes the path apart and, when it finds both a mask list
// and a root URL, gets the walked file system from the file-system handler
// (relative path included); otherwise the walked file system stays as it
// was. The pattern is compiled at the first test after Open, so a raw
// expression that does not compile fails that First or Next.
//
// Search only reads: Delete raises "Not implemented", GetValue and Command
// answer the empty text. One object serves one thread at a time.
#pragma once

#include "IO/IFileSystem.h"
#include "String/MRegExMatcher.h"

#include <deque>
#include <optional>
#include <set>

class MFSSearch : public Core::IFileSystem {
public:
    // How deep below the root a walk goes.
    static constexpr int kMaxDepth = 256;

    MFSSearch();
    ~MFSSearch() override;

    int Open(const Core::MPathString& path, const Core::MString& mode) override;
    void Close() override;
    bool First() override;
    bool Next() override;
    // The current result's name: with a relative path the walked entry's own
    // name, else the result name with its folder.
    Core::MString GetName() override;
    // The path given to Open.
    Core::MPathString GetPath() override;
    // Whether the result (or plain path) exists in the walked file system.
    bool Exists(const Core::MPathString& path) override;
    int64_t GetSize() override;
    void GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) override;
    Core::MString GetAttrib() override;
    // A stream of the walked file system on the entry that a result name
    // stands for.
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString& path, const Core::MString& mode) override;
    int Delete(const Core::MPathString& path) override;

    // Whether the walked file system's current entry is a result.
    bool IsMatch();

private:
    struct Folder {
        Core::MString path;
        int depth;
    };

    // Queues the current entry when it is a folder.
    void QueueWhenFolder(int depth);
    Core::MReference<Core::IFileSystem>& Target();

    Core::MString pattern_;
    Core::MString rootUrl_;
    Core::MPathString openPath_;
    Core::MPathString relative_;
    Core::MReference<Core::IFileSystem> target_;
    std::optional<Core::MRegExMatcher> matcher_;
    std::deque<Folder> queue_;
    std::set<Core::MString> listed_;  // folders queued in this walk
    int depth_ = 0;                   // of the folder being listed: 1 for the root
};
