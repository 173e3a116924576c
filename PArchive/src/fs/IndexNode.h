// The archive's index in memory: a tree of entry path components with the
// size and position of each entry.
//
// A node with children is a folder, one without a file; folders exist only
// through their children. Names are compared exactly, bytes unsigned: on a
// case-sensitive system "Report.txt" and "report.txt" are two entries.
#pragma once

#include "IO/MPathString.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct IndexNode {
    using Children = std::map<std::string, std::unique_ptr<IndexNode>, std::less<>>;

    std::string name;
    uint64_t size = 0;      // the entry's length; 0 in a node made on the way
    uint64_t position = 0;  // the entry's position in the store; 0 likewise
    Children children;

    bool IsFolder() const { return !children.empty(); }

    // The child named name, made (with size and position 0) when missing.
    IndexNode& Child(std::string_view childName);
    // The child named name, null when missing.
    const IndexNode* FindChild(std::string_view childName) const;

    // Adds the entry at path below this node, making the folders on the way,
    // and sets its size and position; empty components are skipped. Answers
    // the entry's node (this node for a path without components).
    IndexNode& Add(const Core::MPathString& path, uint64_t entrySize, uint64_t entryPosition);
    // The node at path below this one; this node for a path without
    // components; null when a component is missing.
    const IndexNode* Find(const Core::MPathString& path) const;
};

// The components of a path: its text split at "/" (the separator of every
// normalised path), without empty components.
template <class Visit>
void ForEachComponent(std::string_view path, Visit&& visit) {
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start) visit(path.substr(start, end - start));
        start = end + 1;
    }
}

// The nodes of the folders last met below a root, so that the entries of one
// folder, which a backup adds and looks up one after another, take no walk
// from the root. A tree never loses a node, so a folder's node stays right
// for as long as its tree is the one asked about.
class IndexFolderCache {
public:
    // As root->Add(path, entrySize, entryPosition).
    IndexNode& Add(const std::shared_ptr<IndexNode>& root, const Core::MPathString& path, uint64_t entrySize,
                   uint64_t entryPosition);
    // As root->Find(path).
    const IndexNode* Find(const std::shared_ptr<IndexNode>& root, const Core::MPathString& path);

private:
    struct Folder {
        std::weak_ptr<IndexNode> root;
        std::string path;
        IndexNode* node = nullptr;
    };
    // The node of the folder at path below root, made when make says so;
    // null when it is missing and not made.
    IndexNode* FolderNode(const std::shared_ptr<IndexNode>& root, std::string_view path, bool make);

    // A backup asks after each entry under its own path and under the
    // archive's folder: two folders at a time.
    Folder folders_[2];
    int next_ = 0;
};
