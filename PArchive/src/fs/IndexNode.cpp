/*
 * Builds and searches the index tree one path component at a time. IndexFolderCache sits in front
 * of it: it splits off the last component, gets the folder's node from its two slots or by a walk,
 * and does only the final step in that folder. Its raw node pointers rely on nodes not being
 * removed while their root lives.
 */
#include "fs/IndexNode.h"

#include <optional>
#include <utility>

IndexNode& IndexNode::Child(std::string_view childName) {
    // The map's std::less<> lets a string_view be looked up without building a string.
    auto found = children.find(childName);
    if (found == children.end()) {
        auto node = std::make_unique<IndexNode>();
        node->name.assign(childName);
        found = children.emplace(node->name, std::move(node)).first;
    }
    return *found->second;
}

const IndexNode* IndexNode::FindChild(std::string_view childName) const {
    const auto found = children.find(childName);
    return found == children.end() ? nullptr : found->second.get();
}

IndexNode& IndexNode::Add(const Core::MPathString& path, uint64_t entrySize, uint64_t entryPosition) {
    IndexNode* node = this;
    // Existing nodes are reused, so adding a path again overwrites its size and position and keeps
    // its children.
    ForEachComponent(path.view(), [&](std::string_view component) { node = &node->Child(component); });
    node->size = entrySize;
    node->position = entryPosition;
    return *node;
}

const IndexNode* IndexNode::Find(const Core::MPathString& path) const {
    const IndexNode* node = this;
    ForEachComponent(path.view(), [&](std::string_view component) {
        // The walk cannot be stopped early, so after a missing component the remaining ones pass
        // with node still null.
        if (node != nullptr) node = node->FindChild(component);
    });
    return node;
}

namespace {

// The path's folder and its last component; no folder when the path has no
// separator or ends in one, which the walk from the root handles itself.
std::optional<std::pair<std::string_view, std::string_view>> SplitLast(std::string_view path) {
    const size_t last = path.rfind('/');
    if (last == std::string_view::npos || last + 1 == path.size()) return std::nullopt;
    // "docs/a.txt" gives "docs" and "a.txt"; "/a.txt" gives an empty folder, which FolderNode
    // resolves to the root.
    return std::pair{path.substr(0, last), path.substr(last + 1)};
}

bool SameRoot(const std::weak_ptr<IndexNode>& cached, const std::shared_ptr<IndexNode>& root) {
    // Compares ownership rather than addresses: a new tree allocated where a dead one stood has
    // another control block and does not match.
    return !cached.owner_before(root) && !root.owner_before(cached) && !cached.expired();
}

}  // namespace

IndexNode* IndexFolderCache::FolderNode(const std::shared_ptr<IndexNode>& root, std::string_view path, bool make) {
    // Paths are compared as text, so "a//b" and "a/b" reach the same node but are cached
    // separately.
    for (Folder& folder : folders_)
        if (folder.node != nullptr && folder.path == path && SameRoot(folder.root, root)) return folder.node;
    IndexNode* node = root.get();
    ForEachComponent(path, [&](std::string_view component) {
        if (node == nullptr) return;
        node = make ? &node->Child(component) : const_cast<IndexNode*>(node->FindChild(component));
    });
    // A missing folder may be added later: only found ones are kept.
    if (node == nullptr) return nullptr;
    Folder& kept = folders_[next_];
    // The slots are filled in turn; a hit does not change which one is overwritten next.
    next_ = (next_ + 1) % 2;
    kept.root = root;
    kept.path.assign(path);
    kept.node = node;
    return node;
}

IndexNode& IndexFolderCache::Add(const std::shared_ptr<IndexNode>& root, const Core::MPathString& path,
                                 uint64_t entrySize, uint64_t entryPosition) {
    const auto split = SplitLast(path.view());
    if (!split) return root->Add(path, entrySize, entryPosition);
    // With make set, the walk creates what is missing, so the result can be used without a null
    // check.
    IndexNode& node = FolderNode(root, split->first, true)->Child(split->second);
    node.size = entrySize;
    node.position = entryPosition;
    return node;
}

const IndexNode* IndexFolderCache::Find(const std::shared_ptr<IndexNode>& root, const Core::MPathString& path) {
    const auto split = SplitLast(path.view());
    if (!split) return root->Find(path);
    // A lookup must not make folders, or asking for a missing entry would leave empty nodes in the
    // index.
    const IndexNode* folder = FolderNode(root, split->first, false);
    return folder == nullptr ? nullptr : folder->FindChild(split->second);
}
