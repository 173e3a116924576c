/*
 * Keeps the whole tree in one sorted map from normalised path to node, so that a folder's contents
 * are found by key prefix rather than through links. KeyOf must produce each key, as lookups
 * compare text exactly. The root entry has to exist at all times, because MakeFolders ends its
 * climb there.
 */
#include "MemStore.h"

#include <ctime>

namespace MemFS {

std::string KeyOf(const Core::MPathString& path) {
    const std::string_view text = path.view();
    std::string key;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = text.size();
        // Skips empty parts: "/a\b" yields nothing at 0, then "a" and "b", giving "a/b". The parts
        // "." and ".." are kept as ordinary names.
        if (end > start) {
            if (!key.empty()) key += '/';
            key.append(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return key;
}

std::string ParentKey(const std::string& key) {
    const size_t last = key.rfind('/');
    return last == std::string::npos ? std::string() : key.substr(0, last);
}

std::string NameOf(const std::string& key) {
    const size_t last = key.rfind('/');
    return last == std::string::npos ? key : key.substr(last + 1);
}

Core::FILETIME Now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Core::Platform::FileTimeFromUnix(now);
}

uint32_t BitsOf(const Node& node) { return node.attributes | (node.folder ? 0x10u : 0u); }

Store& Store::Get() {
    // Never freed, so objects destroyed late in the process can still update the counters.
    static Store* store = new Store;
    return *store;
}

Store::Store() { Clear(); }

NodePtr Store::Find(const std::string& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second;
}

std::vector<std::pair<std::string, NodePtr>> Store::Children(const std::string& key) const {
    std::vector<std::pair<std::string, NodePtr>> children;
    const std::string prefix = key.empty() ? std::string() : key + "/";
    // With "a", "a/b", "a/b/c" and "ab", the prefix "a/" matches the middle two, and only "b" has
    // no further slash. For the root, the empty rest leaves out the root itself.
    for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix); ++it) {
        const std::string rest = it->first.substr(prefix.size());
        if (!rest.empty() && rest.find('/') == std::string::npos) children.emplace_back(rest, it->second);
    }
    return children;
}

bool Store::MakeFolders(const std::string& key) {
    if (const NodePtr node = Find(key)) return node->folder;
    // Climbs to the nearest existing ancestor before making anything, so a file in the way leaves
    // the store unchanged.
    if (!MakeFolders(ParentKey(key))) return false;
    auto folder = std::make_shared<Node>();
    folder->folder = true;
    folder->creation = folder->lastAccess = folder->lastWrite = Now();
    entries_[key] = std::move(folder);
    return true;
}

void Store::RemoveIf(const std::string& key, const NodePtr& node) {
    const auto found = entries_.find(key);
    if (found != entries_.end() && found->second == node) entries_.erase(found);
}

void Store::Clear() {
    entries_.clear();
    auto root = std::make_shared<Node>();
    root->folder = true;
    entries_[""] = std::move(root);
}

}  // namespace MemFS
