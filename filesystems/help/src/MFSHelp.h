// The file system of the URL scheme "help": the help tree of "help.xml" in
// the program folder, every node a folder whose texts ("title", "short",
// "page" and any other leaf of the file) GetValue reads.
//
//     help://backup/files      the item "files" inside the item "backup"
//
// Open positions the file system on a node: the node itself is the current
// entry, so GetName and GetValue answer for it; First and Next then step
// through its children in the order of their lower-cased names. Levels are
// found ignoring case. After an Open whose path ends in a missing level, the
// deepest node found stays the current entry, while First answers false.
//
// The tree is read once per process, by the first object made, and only read
// afterwards; an object holds a position and serves one thread at a time.
// Nothing can be written: OpenStream and Delete raise, their texts followed
// by ", " and the system's text of the last error.
#pragma once

#include "HelpTree.h"

#include "IO/IFileSystem.h"

class MFSHelp : public Core::IFileSystem {
public:
    // Over the process's tree, read from "help.xml" on first use.
    MFSHelp();
    // Over a tree of the caller's, which must outlive the object.
    explicit MFSHelp(const HelpNode& tree);
    ~MFSHelp() override;

    // The current entry's property key (in lower case); empty when there is
    // no entry or no such property.
    Core::MString GetValue(const Core::MString& key) override;

    // 1 when every level of path names a node ("" is the root item), 0
    // otherwise: the reverse of the catalogue's usual answer, which callers
    // of this file system (the handler, the side bar) do not look at.
    int Open(const Core::MPathString& path, const Core::MString& mode) override;
    void Close() override;
    bool First() override;
    bool Next() override;
    // The current entry's name as the file spells it; empty without one.
    Core::MString GetName() override;
    // The opened path ("" for the root item).
    Core::MPathString GetPath() override;
    // Whether path, by itself or below the opened path, names a node.
    bool Exists(const Core::MPathString& path) override;
    int64_t GetSize() override;
    // Leaves the three times as they are: help pages keep none.
    void GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) override;
    Core::MString GetAttrib() override;
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString& path, const Core::MString& mode) override;
    int Delete(const Core::MPathString& path) override;

    // Whether every level of path (as Open takes it) names a node.
    bool ExistsAbsolute(const Core::MPathString& path);

private:
    using Children = std::map<Core::MString, std::unique_ptr<HelpNode>>;

    const HelpNode& tree_;
    Core::MPathString path_;         // "root" joined with the opened path
    const HelpNode* node_ = nullptr;  // the node the path names
    const Children* listed_ = nullptr;  // the map the position points into
    Children::const_iterator position_;
    bool entry_ = false;
};
