// The archive file system's index: its entries, the walk over a folder and
// the rebuild by scanning an archive whose index is missing.
#include "IO/IFile.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Progress/IProgressHandler.h"
#include "fs/ArchiveCodes.h"
#include "fs/ArchiveRegistry.h"
#include "fs/MFileSystemCWA.h"


// The lock is held for the whole insertion, as in the lookups and the walk, since they all work on
// the one tree under root_.
void MFileSystemCWA::AddFileToIndex(const Core::MPathString& path, uint64_t size, uint64_t position) {
    Core::Guarded(39198866, [&] {
        Core::ScopeLock lock(ArchiveLock(), 39198866);
        rootFolders_.Add(root_, path, size, position);
    });
}

// Gives null for a path the index lacks. The node belongs to the tree, not to the caller, and
// RebuildIndex puts another tree in root_, so the pointer should not be kept across a call to
// First.
const IndexNode* MFileSystemCWA::GetFileFromIndex(const Core::MPathString& path) {
    return Core::Guarded(14030869, [&] {
        Core::ScopeLock lock(ArchiveLock(), 14030869);
        return rootFolders_.Find(root_, path);
    });
}

bool MFileSystemCWA::ExistsAbsolute(const Core::MPathString& path) {
    return Core::Guarded(28839941, [&] {
        // GetFileFromIndex takes the same lock again below, so the lock must allow one thread to
        // enter twice.
        Core::ScopeLock lock(ArchiveLock(), 28839941);
        Store();
        const IndexNode* node = GetFileFromIndex(path);
        // A path that resolves to the root itself counts as not existing.
        return node != nullptr && node != root_.get();
    });
}

bool MFileSystemCWA::Exists(const Core::MPathString& path) {
    // The path is tried as given first, and under folder_ only when that fails.
    return Core::Guarded(86631000, [&] { return ExistsAbsolute(path) || ExistsAbsolute(folder_ + path); });
}

void MFileSystemCWA::SkipReserved() {
    // Matches the reserved text anywhere in a name, not just as the whole name. It needs a
    // non-null walkNode_, and it may stop at the end, so callers test for the end afterwards.
    while (walkAt_ != walkNode_->children.end() && walkAt_->first.find(kReservedFolder) != std::string::npos)
        ++walkAt_;
}

bool MFileSystemCWA::First() {
    return Core::Guarded(35716201, [&] {
        Core::ScopeLock lock(ArchiveLock(), 35716201);
        Store();
        if (!indexLoaded_) RebuildIndex();
        // Comes after RebuildIndex, which replaces root_: walkRoot_, walkNode_ and walkAt_ must
        // all refer to the same tree.
        walkRoot_ = root_;
        walkStarted_ = true;
        walkNode_ = root_->Find(folder_);
        if (walkNode_ == nullptr || walkNode_->children.empty()) {
            walkNode_ = nullptr;
            return false;
        }
        walkAt_ = walkNode_->children.begin();
        SkipReserved();
        return walkAt_ != walkNode_->children.end();
    });
}

bool MFileSystemCWA::Next() {
    return Core::Guarded(39037917, [&] {
        Core::ScopeLock lock(ArchiveLock(), 39037917);
        Store();
        // Stepping an iterator that is already at the end is undefined, so a finished walk keeps
        // answering false here.
        if (walkNode_ == nullptr || walkAt_ == walkNode_->children.end()) return false;
        ++walkAt_;
        SkipReserved();
        return walkAt_ != walkNode_->children.end();
    });
}

Core::MString MFileSystemCWA::GetName() {
    Core::ScopeLock lock(ArchiveLock(), 39037917);
    // An empty name means no walk was started, while "end_node" means the walk ran out or its
    // folder was missing or empty.
    if (!walkStarted_) return Core::MString("");
    if (walkNode_ == nullptr || walkAt_ == walkNode_->children.end()) return Core::MString("end_node");
    return Core::MString(std::string_view(walkAt_->first));
}

Core::MPathString MFileSystemCWA::GetPath() { return folder_; }

int64_t MFileSystemCWA::GetSize() {
    Core::ScopeLock lock(ArchiveLock(), 39037917);
    // Zero is also the size of an empty file, so it does not tell a caller that the walk has
    // ended.
    if (walkNode_ == nullptr || walkAt_ == walkNode_->children.end()) return 0;
    return int64_t(walkAt_->second->size);
}

// Leaves all three arguments as the caller set them.
void MFileSystemCWA::GetTimes(Core::MFileTime&, Core::MFileTime&, Core::MFileTime&) {}

Core::MString MFileSystemCWA::GetAttrib() {
    return Core::Guarded(51843462, [&] {
        Core::ScopeLock lock(ArchiveLock(), 51843462);
        Store();
        if (walkNode_ == nullptr || walkAt_ == walkNode_->children.end()) return Core::MString("");
        // A file and a finished walk both give the empty text; only a folder gives "d".
        return Core::MString(walkAt_->second->IsFolder() ? "d" : "");
    });
}

void MFileSystemCWA::RebuildIndex() {
    Core::MReference<Core::IProgressHandler> progress = Core::GetProgressHandler();
    Core::MReference<Core::IProgressAction> action = progress->StartAction(Core::MString("Building Index"));
    // The action ends on every way out, a cancelled or failed scan included.
    struct EndAction {
        Core::MReference<Core::IProgressHandler>& handler;
        Core::MReference<Core::IProgressAction>& action;
        ~EndAction() {
            // This can run while an exception is unwinding, when a second one leaving the
            // destructor would terminate the process.
            Core::GuardedNoThrow(35716201, [&] { handler->EndAction(action); });
        }
    } end{progress, action};

    // An index already cached under this key replaces the scan altogether.
    if (std::shared_ptr<IndexNode> cached = FindCachedIndex(cacheKey_)) {
        root_ = cached;
        indexLoaded_ = true;
        return;
    }
    FileStore& store = Store();
    auto root = std::make_shared<IndexNode>();
    root->name = "root";
    // The new tree is visible through root_ while still being filled. If the scan is cancelled or
    // throws, indexLoaded_ is not set here, and the next scan starts from a fresh root.
    root_ = root;
    // For a stream that is not an IFile the scan still runs, but reports no progress.
    Core::IFile* file = dynamic_cast<Core::IFile*>(stream_.GetObject());
    const int64_t size = file != nullptr ? file->GetSize() : 0;
    bool cancelled = false;
    for (bool found = store.FirstEntry(); found; found = store.NextEntry()) {
        // Asked before each entry, so a cancel that arrives during the last one goes unnoticed and
        // the complete index is kept.
        if ((cancelled = action->IsCancelled())) break;
        const Core::MPathString name(store.GetEntryName());
        const uint64_t position = store.GetPosition();
        // An entry without its end chunk was not written whole: left out.
        if (const std::optional<uint64_t> length = store.ReadEntryLength()) root->Add(name, *length, position);
        // Adding 1 avoids dividing by zero for an empty file and holds the figure below 100: at
        // position 999 of 999 it is 99900 / 1000, which gives 99.
        if (file != nullptr) action->SetProgress(int(file->GetPosition() * 100 / (size + 1)));
    }
    // A cancelled scan is not cached: the next walk scans again, rather than
    // taking a part of the archive for all of it.
    if (cancelled) Core::Raise(ArchiveCodes::kIndexBuildCancelled, "Index Build Cancelled");
    CacheIndex(cacheKey_, root);
    indexLoaded_ = true;
}
