// The storage of the in-memory test file system: one tree of folders and
// files per process, shared by every file-system object and stream of the
// plug-in, so that a test can write through one object and read through
// another. It also counts the plug-in's live objects for lifetime tests.
#pragma once

#include "IO/MPathString.h"
#include "Platform/WinTime.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace MemFS {

// A folder or a file. A stream keeps its node even when the entry is
// deleted, as an open file outlives its name.
struct Node {
    bool folder = false;
    std::string data;
    uint32_t attributes = 0;  // stored bits; "d" comes from folder
    Core::FILETIME creation{};
    Core::FILETIME lastAccess{};
    Core::FILETIME lastWrite{};
};
using NodePtr = std::shared_ptr<Node>;

// The store's form of a path: its components joined by "/", without empty
// components ("/a//b/" gives "a/b"); "" is the root folder.
std::string KeyOf(const Core::MPathString& path);
// The key of the folder that holds key; "" for an entry of the root.
std::string ParentKey(const std::string& key);
// The last component of key.
std::string NameOf(const std::string& key);
// The current time as a file time.
Core::FILETIME Now();
// The attribute bits of a node, "d" included for a folder.
uint32_t BitsOf(const Node& node);

class Store {
public:
    // The one store of the process; never destroyed.
    static Store& Get();

    // Every other member expects this held.
    std::mutex mutex;

    // The node at key (the root for ""); null when there is none.
    NodePtr Find(const std::string& key) const;
    // The children of the folder at key, by name in byte order.
    std::vector<std::pair<std::string, NodePtr>> Children(const std::string& key) const;
    // Makes the folder at key and its missing parents; false when a file is in the way.
    bool MakeFolders(const std::string& key);
    // Adds node at key, whose parent folder must exist.
    void Add(const std::string& key, NodePtr node) { entries_[key] = std::move(node); }
    // Removes the entry at key when it is node.
    void RemoveIf(const std::string& key, const NodePtr& node);
    // Removes the entry at key.
    void Remove(const std::string& key) { entries_.erase(key); }
    // Removes everything but the empty root.
    void Clear();

    // Objects of the plug-in alive now, and destroyed so far.
    std::atomic<int> live{0};
    std::atomic<int> destroyed{0};

private:
    Store();
    std::map<std::string, NodePtr> entries_;  // the root under ""
};

// A member that counts its owner among the plug-in's live objects.
class LiveToken {
public:
    LiveToken() { ++Store::Get().live; }
    ~LiveToken() {
        --Store::Get().live;
        ++Store::Get().destroyed;
    }
    LiveToken(const LiveToken&) = delete;
    LiveToken& operator=(const LiveToken&) = delete;
};

}  // namespace MemFS
