// The archive file system's settings, paths, entry streams and commands.
#include "fs/MFileSystemCWA.h"

#include "IO/ArchivePath.h"
#include "IO/OpenMode.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "fs/ArchiveCodes.h"
#include "fs/MFileCWA.h"

#include <string>

namespace {

// The text without its leading separators.
Core::MPathString WithoutLeadingSeparators(const Core::MPathString& path) {
    // The view only moves along the text of path, and the copy is made at the end: "//docs/a.txt"
    // gives "docs/a.txt", and a path of separators alone gives the empty path.
    std::string_view text = path.view();
    while (!text.empty() && text.front() == '/') text.remove_prefix(1);
    return Core::MPathString(Core::MString(text));
}

}  // namespace

MFileSystemCWA::MFileSystemCWA() : folder_(""), password_("") {
    Core::Guarded(14081741, [&] {
        root_ = std::make_shared<IndexNode>();
        root_->name = "root";
    });
}

MFileSystemCWA::~MFileSystemCWA() {
    // Does nothing for an archive already closed. A failure to write the index or trailer cannot
    // leave a destructor, so callers who need to know call Close first.
    Core::GuardedNoThrow(47617269, [&] { CloseArchive(); });
}

FileStore& MFileSystemCWA::Store() {
    // OpenArchive sets store_ and CloseArchive does not clear it, so passing this check does not
    // mean that the archive is still open; closed_ tells that.
    if (!store_.IsValid()) Core::Raise(ArchiveCodes::kStoreNull, "store null");
    return *store_;
}

Core::MString MFileSystemCWA::GetValue(const Core::MString& name) { return values_[name]; }

void MFileSystemCWA::SetValue(const Core::MString& name, const Core::MString& value) { values_[name] = value; }

int MFileSystemCWA::Open(const Core::MPathString& path, const Core::MString& /*mode*/) {
    return Core::Guarded(78454185, [&] {
        Core::MPathString folder = path;
        if (const std::optional<Core::ArchivePath> split = Core::SplitArchivePath(path)) {
            // With an archive already open, the archive part of the path is ignored and only the
            // inner folder counts. For "/backups/Daily.cwa/docs" folder_ becomes "docs" either
            // way.
            if (closed_) OpenArchive(split->archive, Core::MString("r"));
            folder = split->inner;
        }
        folder_ = WithoutLeadingSeparators(folder);
        walkStarted_ = false;
        return 0;
    });
}

void MFileSystemCWA::Close() {
    Core::Guarded(12537339, [&] { CloseArchive(); });
}

Core::MReference<Core::IByteStream> MFileSystemCWA::OpenStream(const Core::MPathString& path,
                                                               const Core::MString& mode) {
    return Core::Guarded(54961441, [&] {
        Core::ScopeLock lock(ArchiveLock(), 54961441);
        FileStore& store = Store();
        // Clears what an earlier entry left behind. A "rollback" command therefore works only
        // between this call and the Close of the stream it is meant for.
        store.SetRollback(0);
        if (path.Length() == 0) Core::Raise(ArchiveCodes::kEmptyPath, "empty path");
        // With folder_ "docs", "a.txt" means "docs/a.txt", while "/a.txt" and "sub/a.txt" are
        // taken from the archive's root.
        const bool inFolder = path.Pos('/') == 0 && path.Pos('\\') == 0;
        const Core::MPathString fullPath = WithoutLeadingSeparators(inFolder ? folder_ + path : path);
        const Core::MPathString shortPath = WithoutLeadingSeparators(path);
        const Core::MReference<Core::IObject> self(GetReference());

        if (!Core::OpenMode(mode).read) {
            if (reading_)
                Core::Raise(ArchiveCodes::kOpenedForReading, "Archive opened for reading");
            // Must come before the stream is made, because its constructor already adds the entry
            // to the store.
            CheckWritableEntry(fullPath);
            return Core::MReference<Core::IByteStream>(new MFileCWA(fullPath, mode, store_, this, self));
        }
        if (!reading_) Core::Raise(ArchiveCodes::kOpenedForWriting, "Archive opened for writing");
        if (!indexLoaded_) {
            // An index cached under the same store id, stream name and size saves the scan.
            // storedIndexRead_ stays false, so the archive still reports its index as rebuilt.
            if (std::shared_ptr<IndexNode> cached = FindCachedIndex(cacheKey_)) {
                root_ = cached;
                indexLoaded_ = true;
            }
        }
        uint64_t position = 0;
        // Stays empty when the entry is found by scanning, and the stream then makes no check of
        // the entry's length.
        std::optional<uint64_t> size;
        if (indexLoaded_) {
            const IndexNode* node = GetFileFromIndex(fullPath);
            // Folders made on the way to an entry have no position of their own.
            if (node == nullptr || node->position == 0)
                Core::Raise(ArchiveCodes::kNotFoundInIndex,
                                          std::string("Unable to find file: ") + shortPath.c_str());
            position = node->position;
            size = node->size;
            // The stream reads from wherever the store stands and does not seek itself, so opening
            // another entry moves the place under a stream still being read.
            store.SeekTo(position, fullPath);
        } else {
            FindByScan(shortPath, fullPath);
            position = scanPosition_;
        }
        return Core::MReference<Core::IByteStream>(new MFileCWA(fullPath, mode, store_, this, self, position, size));
    });
}

void MFileSystemCWA::FindByScan(const Core::MPathString& path, const Core::MPathString& fullPath) {
    FileStore& store = Store();
    // Either form is a hit, so with folder_ "docs" a search for "a.txt" also accepts an entry
    // "a.txt" at the root if the scan meets it first.
    const auto matches = [&](const Core::MString& name) { return name == path || name == fullPath; };
    const auto found = [&](bool any) {
        if (!any) return false;
        scanName_ = store.GetEntryName();
        scanPosition_ = store.GetPosition();
        return matches(scanName_);
    };
    // Entries are asked for in the order they were written, mostly: the one
    // found last, then the one after it, then one pass from the start.
    // After a failed search the store's place is unknown: the next one starts
    // from the beginning.
    const bool started = scanStarted_;
    // Cleared before the store is touched, so it also stays false when one of the store's calls
    // throws.
    scanStarted_ = false;
    if (started && matches(scanName_)) {
        // Reading the entry has moved the store on, so asking for the same name again has to go
        // back to its start.
        store.SeekTo(scanPosition_, scanName_);
        scanStarted_ = true;
        return;
    }
    // Take entries a, b, c with b found last: c is hit in one step, while a costs a look at c and
    // then a pass from the start.
    bool hit = found(started ? store.NextEntry() : store.FirstEntry());
    if (!hit) {
        bool any = store.FirstEntry();
        while (any && !found(any)) any = store.NextEntry();
        hit = any;
    }
    scanStarted_ = hit;
    if (hit) return;
    Core::Raise(ArchiveCodes::kNotFoundInScan, std::string("Unable to find file: ") + path.c_str());
}

void MFileSystemCWA::CheckTransformReady() const {
    // Never a silently plain archive: encryption asked for needs a password.
    if (encryption_ > 0 && password_.Length() == 0)
        Core::Raise(ArchiveCodes::kNoPassword, "Encryption needs a password");
}

void MFileSystemCWA::CheckWritableEntry(const Core::MPathString& path) const {
    CheckTransformReady();
    // The index must be able to hold the entry, or the whole archive's
    // index would be unreadable.
    int depth = 0;
    bool tooLong = false;
    ForEachComponent(path.view(), [&](std::string_view component) {
        ++depth;
        tooLong = tooLong || component.size() > size_t(kMaxIndexNameLength);
    });
    // The limits differ at the edge: a name of exactly kMaxIndexNameLength passes, a depth of
    // exactly kMaxIndexDepth is refused.
    if (tooLong || depth >= kMaxIndexDepth)
        Core::Raise(ArchiveCodes::kEntryNameTooLong, std::string("Entry name too long: ") + path.c_str());
}

int MFileSystemCWA::Delete(const Core::MPathString& /*path*/) {
    return Core::Guarded(89128817, [&]() -> int {
        Core::Raise(ArchiveCodes::kDeleteNotImplemented, "Not implemented");
    });
}

Core::MString MFileSystemCWA::Command(const Core::MString& command, const Core::MString& argument) {
    return Core::Guarded(83133485, [&] {
        if (command == Core::MString(kIndexRebuiltCommand))
            return Core::MString(!closed_ && reading_ && !storedIndexRead_ ? "1" : "");
        // Only 1 keeps an entry out of the index when its stream closes; text that is no number
        // counts as 0.
        if (command == Core::MString("rollback")) Store().SetRollback(int(argument.ToIntDef(0)));
        if (command == Core::MString(Core::kMakeFolderCommand)) {
            Store();
            if (reading_) Core::Raise(ArchiveCodes::kOpenedForReading, "Archive opened for reading");
            const Core::MPathString path(argument);
            const bool inFolder = path.Pos('/') == 0 && path.Pos('\\') == 0;
            const Core::MPathString folder = WithoutLeadingSeparators(inFolder ? folder_ + path : path);
            if (folder.Length() == 0) Core::Raise(ArchiveCodes::kEmptyPath, "empty path");
            // The mark written at close lies one level below the folder, so that longer path is
            // checked now: "docs/new" counts as depth 3, not 2.
            CheckWritableEntry(folder + Core::MPathString(kReservedFolder));
            madeFolders_.push_back(folder);
        }
        return Core::MString("");
    });
}

void MFileSystemCWA::SetCompression(int level) {
    Core::Guarded(78324475, [&] {
        // Called only for its check: with no store it raises before the setting changes. A level
        // out of range leaves the old one in place too.
        Store();
        if (level < 0 || level > 9)
            Core::Raise(ArchiveCodes::kCompressionRange, "Compression level out of range");
        compression_ = level;
        SetTransform(0);
    });
}

void MFileSystemCWA::SetEncryption(int level) {
    Core::Guarded(68583776, [&] {
        Store();
        if (level < 0 || level > 9)
            Core::Raise(ArchiveCodes::kEncryptionRange, "Encryption level out of range");
        encryption_ = level;
        SetTransform(0);
    });
}

void MFileSystemCWA::SetPassword(Core::MString password) {
    password_ = password;
    // A password may be set before any archive is open; it is then just kept, and OpenArchive
    // installs it with its own SetTransform.
    if (store_.IsValid()) SetTransform(0);
}

// Reads password_ at the time of the call, so code that swaps the password for the values file
// must swap first, call this with 1, and call it with 0 once the old password is back. The
// encryption level counts only as zero or above: 3 and 9 give the same transform. With level 0 and
// force 1, the values file is encrypted in an otherwise plain archive.
void MFileSystemCWA::SetTransform(int force) {
    const bool encrypted = encryption_ > 0 || force != 0;
    FileStore& store = Store();
    store.SetTransform(std::make_unique<DT_ECL>(compression_, encrypted ? std::string(password_.view()) : std::string()));
    // Compression level 0 also turns off the sharing of duplicates, so both follow from the one
    // setting.
    store.SetDuplicateSharing(compression_ >= 1);
}
