/*
 * Lists folders of the shared store and opens, creates and deletes its entries. Open records the
 * folder and mode, First copies the matching children into listing_, and Next moves through that
 * copy; the getters then answer for the current entry. Changes to the store after First therefore
 * do not alter the listing, though size, times and attributes are read live from the nodes.
 * Opening streams, deleting and testing for existence need no prior Open.
 */
#include "MFileSystemMem.h"

#include "IO/FileAttributes.h"
#include "IO/OpenMode.h"
#include "MFileMem.h"
#include "Object/Exception.h"

namespace MemFS {

int MFileSystemMem::Open(const Core::MPathString& folder, const Core::MString& mode) {
    return Core::Guarded(57833673, [&] {
        Close();
        // Kept even when the open fails, so GetPath and GetValue report the last attempt.
        openPath_ = folder;
        openMode_ = mode;
        std::lock_guard lock(Store::Get().mutex);
        const NodePtr node = Store::Get().Find(KeyOf(folder));
        if (!node) return 1;
        if (!node->folder) return -1;
        opened_ = true;
        return 0;
    });
}

void MFileSystemMem::Close() {
    opened_ = false;
    listing_.clear();
    next_ = 0;
}

bool MFileSystemMem::First() {
    return Core::Guarded(26141922, [&] {
        listing_.clear();
        next_ = 0;
        if (!opened_) return false;
        const uint32_t wanted = Core::AttribBits(openMode_);
        std::lock_guard lock(Store::Get().mutex);
        for (auto& child : Store::Get().Children(KeyOf(openPath_)))
            if ((BitsOf(*child.second) & wanted) == wanted) listing_.push_back(std::move(child));
        // Steps next_ from 0 to 1, so First succeeds only if something matched. Next takes no
        // lock, which allows this call under the mutex.
        return Next();
    });
}

bool MFileSystemMem::Next() {
    // The position stops one past the end: with two entries next_ goes 1, 2, 3, and further calls
    // return false and leave it at 3.
    if (listing_.empty() || next_ > listing_.size()) return false;
    ++next_;
    return next_ <= listing_.size();
}

NodePtr MFileSystemMem::Current() const {
    // The listing shares ownership of the node, so an entry deleted from the store meanwhile can
    // still be queried.
    return next_ >= 1 && next_ <= listing_.size() ? listing_[next_ - 1].second : nullptr;
}

Core::MString MFileSystemMem::GetName() {
    return Core::Guarded(82029179, [&] {
        return Current() ? Core::MString(std::string_view(listing_[next_ - 1].first)) : Core::MString("");
    });
}

bool MFileSystemMem::Exists(const Core::MPathString& path) {
    return Core::Guarded(82029179, [&] {
        std::lock_guard lock(Store::Get().mutex);
        return Store::Get().Find(KeyOf(path)) != nullptr;
    });
}

int64_t MFileSystemMem::GetSize() {
    const NodePtr node = Current();
    if (!node) return 0;
    std::lock_guard lock(Store::Get().mutex);
    return static_cast<int64_t>(node->data.size());
}

void MFileSystemMem::GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) {
    const NodePtr node = Current();
    // Without a current entry the caller's three values stay as they were.
    if (!node) return;
    std::lock_guard lock(Store::Get().mutex);
    creation = node->creation;
    lastAccess = node->lastAccess;
    lastWrite = node->lastWrite;
}

Core::MString MFileSystemMem::GetAttrib() {
    return Core::Guarded(82029179, [&] {
        const NodePtr node = Current();
        if (!node) return Core::MString("");
        std::lock_guard lock(Store::Get().mutex);
        return Core::AttribLetters(BitsOf(*node));
    });
}

Core::MReference<Core::IByteStream> MFileSystemMem::OpenStream(const Core::MPathString& path,
                                                               const Core::MString& mode) {
    return Core::Guarded(75112578, [&] {
        const Core::OpenMode how(mode);
        const std::string key = KeyOf(path);
        // The code below relies on this not returning, since it goes on to use node. The raise
        // unwinds through the lock guard, which frees the mutex.
        const auto refuse = [&] {
            Core::Raise(45937350, std::string("Unable to open file (") + mode.c_str() + "): '" + path.c_str() + "'");
        };
        Store& store = Store::Get();
        // Held to the end, so that looking up, creating and adding an entry form one step and two
        // openers cannot both create the same file.
        std::lock_guard lock(store.mutex);
        NodePtr node = store.Find(key);
        if (how.CreatesFolder()) {
            // A folder that already exists is accepted, and the stream is then opened on its node,
            // where Write refuses.
            if (!store.MakeFolders(key)) refuse();
            node = store.Find(key);
        } else {
            if (key.empty() || (node && node->folder) || (node && how.FailsIfExists())) refuse();
            if (!node) {
                if (!how.CreatesMissing()) refuse();
                const std::string parent = ParentKey(key);
                // For "a/b/f", how.create makes "a" and "a/b" when missing; the other creating
                // modes need "a/b" to be a folder already.
                if (how.create ? !store.MakeFolders(parent) : !(store.Find(parent) && store.Find(parent)->folder))
                    refuse();
                node = std::make_shared<Node>();
                node->attributes = how.attributes != 0 ? how.attributes & ~Core::Attrib::Directory : Core::Attrib::Archive;
                node->creation = node->lastAccess = node->lastWrite = Now();
                store.Add(key, node);
            } else if (how.replace) {
                // Empties the shared node itself, so streams already open on it see the data
                // vanish. Its creation time and attributes are kept.
                node->data.clear();
                node->lastWrite = Now();
            }
        }
        // Worked out once, at opening; growth through another stream does not move it.
        const int64_t position = how.append ? static_cast<int64_t>(node->data.size()) : 0;
        // A mode that asks for neither reading nor writing gives a writable stream.
        return Core::MReference<Core::IByteStream>(
            new MFileMem(key, node, how.read, how.write || !how.read, position, how.deleteOnClose));
    });
}

int MFileSystemMem::Delete(const Core::MPathString& path) {
    return Core::Guarded(78860132, [&] {
        const std::string key = KeyOf(path);
        std::lock_guard lock(Store::Get().mutex);
        const NodePtr node = Store::Get().Find(key);
        // The key test protects the root, which the store's lookups and folder creation depend on.
        if (key.empty() || !node || (node->folder && !Store::Get().Children(key).empty())) return 1;
        Store::Get().Remove(key);
        return 0;
    });
}

Core::MString MFileSystemMem::Command(const Core::MString& command, const Core::MString& /*argument*/) {
    return Core::Guarded(47894524, [&] {
        if (command == Core::MString("reset")) {
            std::lock_guard lock(Store::Get().mutex);
            // Streams and listings that hold nodes keep them, detached from the store. The object
            // counters are not reset.
            Store::Get().Clear();
        }
        return Core::MString("");
    });
}

Core::MString MFileSystemMem::GetValue(const Core::MString& key) {
    return Core::Guarded(47894524, [&] {
        if (key == Core::MString("open_path")) return Core::MString(openPath_);
        if (key == Core::MString("open_mode")) return openMode_;
        // The count includes the object that is answering.
        if (key == Core::MString("live_objects")) return Core::MString(Store::Get().live.load());
        if (key == Core::MString("destroyed_objects")) return Core::MString(Store::Get().destroyed.load());
        return Core::MString("");
    });
}

}  // namespace MemFS
