// Binding the archive file system to its stream: open with the trailer, the
// values file and the index; close with the rescue record, both files and
// the trailer.
#include "IO/BackupUrl.h"
#include "IO/IFileSystemHandler.h"
#include "IO/OpenMode.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "fs/ArchiveCodes.h"
#include "fs/ArchiveRegistry.h"
#include "fs/DeferredContainer.h"
#include "fs/MFileCWA.h"
#include "fs/MFileSystemCWA.h"
#include "fs/RescueRecord.h"
#include "store/StoreFormat.h"

#include <functional>


using StoreFormat::GetLE64;
using StoreFormat::PutLE64;

namespace {

// Writes every byte to stream or raises "write failed".
void WriteAll(Core::IByteStream& stream, std::string_view bytes) {
    while (!bytes.empty()) {
        const int64_t put = stream.Write(bytes.data(), int64_t(bytes.size()));
        if (put <= 0) Core::Raise(81139611, "write failed");
        bytes.remove_prefix(size_t(put));
    }
}

// The entries written hold the store's references until their blocks are on
// the stream; the index holds their positions.
void ResolvePositions(IndexNode& node, const FileStore& store) {
    if (node.position != 0) node.position = store.PositionOf(node.position);
    for (auto& [name, child] : node.children) ResolvePositions(*child, store);
}

// Sets the object's password to another for a while and back again on
// every way out.
class PasswordSwap {
public:
    PasswordSwap(Core::MString& password, const Core::MString& other) : password_(password), kept_(password) {
        password_ = other;
    }
    ~PasswordSwap() { password_ = kept_; }
    const Core::MString& Kept() const { return kept_; }

private:
    Core::MString& password_;
    Core::MString kept_;
};

}  // namespace

Core::MString MFileSystemCWA::ValuesPassword() const {
    const Core::MString setting = ArchiveRegistry::GetString(ArchiveNames::kValuesPasswordSetting);
    return setting.Length() > 0 ? setting : Core::MString(ArchiveNames::kDefaultValuesPassword);
}

void MFileSystemCWA::OpenArchive(Core::MReference<Core::IByteStream> stream, const Core::MString& mode) {
    Core::Guarded(46491727, [&] {
        Core::ScopeLock lock(ArchiveLock(), 46491727);
        const Core::OpenMode parsed(mode);
        // Reading and writing at once would write new blocks over the old.
        if (parsed.read && (parsed.write || parsed.CreatesMissing() || parsed.append))
            Core::Raise(ArchiveCodes::kBadArchiveMode, "Archive mode must either read or write");
        if (!closed_) CloseArchive();
        reading_ = parsed.read;
        stream_ = stream;
        closed_ = false;
        store_ = Core::MReference<FileStore>(new FileStore(stream));
        store_->SetOwnFilePassword(std::string(ValuesPassword().view()));
        // Each archive starts from its own index; a written one builds it as
        // its entries close.
        root_ = std::make_shared<IndexNode>();
        root_->name = "root";
        indexLoaded_ = !reading_;
        storedIndexRead_ = false;
        walkRoot_.reset();
        walkNode_ = nullptr;
        scanStarted_ = false;
        madeFolders_.clear();
        cacheKey_ = IndexCacheKey{};
        SetTransform(0);
        if (reading_) LoadOwnFiles();
    });
}

void MFileSystemCWA::OpenArchive(const Core::MPathString& path, const Core::MString& mode) {
    Core::Guarded(67997456, [&] {
        const Core::MURLString url = Core::ArchiveFileUrl(path);
        Core::MReference<Core::IFileSystem> location = Core::GetFileSystemHandler()->GetFileSystem(url);
        if (Core::OpenMode(mode).replace) {
            // The old archive stays until the new one stores its first block,
            // after every check that can refuse the write.
            OpenArchive(Core::MReference<Core::IByteStream>(
                            new DeferredContainer(location, url.GetPath(), [this, mode] { return ContainerMode(mode); })),
                        mode);
            return;
        }
        // A missing archive is made for writing only; reading one never makes it.
        OpenArchive(IArchiveFileSystem::OpenContainer(*location, url.GetPath(), mode), mode);
    });
}

Core::MString MFileSystemCWA::ContainerMode(const Core::MString& mode) const {
    // An encrypted archive holds values derived from its password.
    return encryption_ == 0 ? mode : Core::OwnerOnlyMode(mode);
}

Core::MReference<Core::IByteStream> MFileSystemCWA::OpenOwnFile(const char* name, uint64_t position) {
    const Core::MPathString path(name);
    Store().SeekTo(position, path);
    return Core::MReference<Core::IByteStream>(new MFileCWA(path, Core::MString("r"), store_, this, {}, position));
}

void MFileSystemCWA::LoadOwnFiles() {
    Core::Guarded(51540061, [&] {
        FileStore& store = Store();
        Core::MReference<Core::IByteStreamSeek> seekable(stream_);
        cacheKey_.storeId = store.GetStoreId();
        cacheKey_.streamName = std::string(stream_->GetName().view());
        const int64_t size = seekable->Seek(0, 'e');
        // Fewer bytes than one block holds are no archive, not an empty one.
        if (size < int64_t(StoreFormat::kHeaderSize + StoreFormat::kTailSize))
            Core::Raise(ArchiveCodes::kBadIndexData, "bad index data");
        cacheKey_.streamSize = size;
        store.SetReadEnd(size);

        uint8_t trailer[kTrailerSize] = {};
        if (size >= kTrailerSize) {
            seekable->Seek(-kTrailerSize, 'e');
            int64_t got = 0;
            while (got < kTrailerSize) {
                const int64_t n = seekable->Read(reinterpret_cast<char*>(trailer) + got, kTrailerSize - got);
                if (n <= 0) break;
                got += n;
            }
            if (got < kTrailerSize) std::fill(std::begin(trailer), std::end(trailer), uint8_t(0));
        }
        seekable->Seek(0, 'b');
        const uint64_t valuesPosition = GetLE64(trailer);
        const uint64_t indexPosition = GetLE64(trailer + 16);

        // The values file first, so that the rescue record is known when the
        // index blocks ask for the archive's password. A values file that
        // cannot be read is a damaged end of the archive, as a damaged index
        // is: the index is rebuilt from the blocks, and the archive says so.
        bool valuesLost = false;
        if (GetLE64(trailer + 8) == kTrailerMagic + 1 && valuesPosition != 0) {
            ValuesMap values;
            const bool read = ReadOwnFile([&] {
                PasswordSwap swap(password_, ValuesPassword());
                SetTransform(1);
                store.SetReadingOwnFile(true);
                struct Done {
                    FileStore& store;
                    ~Done() { store.SetReadingOwnFile(false); }
                } done{store};
                Core::MReference<Core::IByteStream> stream = OpenOwnFile(kValuesEntry, valuesPosition);
                ReadValuesFile(*stream, values);
            });
            SetTransform(0);
            if (read) {
                values_ = std::move(values);
                SetCurrentRescueRecord(values_[Core::MString("safe_p")]);
            }
            valuesLost = !read;
        }
        store.ExpectCheckOfFirstBlocks();
        if (!valuesLost && GetLE64(trailer + 24) == kTrailerMagic && indexPosition != 0) {
            indexLoaded_ = ReadOwnFile([&] {
                Core::MReference<Core::IByteStream> index = OpenOwnFile(kIndexEntry, indexPosition);
                ReadIndexFile(*index, *root_);
            });
            storedIndexRead_ = indexLoaded_;
            if (indexLoaded_) {
                CacheIndex(cacheKey_, root_);
            } else {
                root_ = std::make_shared<IndexNode>();
                root_->name = "root";
            }
        }
    });
}

bool MFileSystemCWA::ReadOwnFile(const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const Core::Exception& failure) {
        // A wrong or missing password is no damage: the archive cannot be
        // read at all, and its blocks are no way round.
        if (Store().PasswordRefused()) throw;
        // A damaged file of the archive's own is taken as missing: the
        // entries are still in the blocks, and the first walk finds them.
        Core::LogError(51540061, failure.Message());
        return false;
    }
}

uint64_t MFileSystemCWA::EntryPosition(const char* name) {
    const IndexNode* node = GetFileFromIndex(Core::MPathString(name));
    return node != nullptr && node->position != 0 ? Store().PositionOf(node->position) : 0;
}

void MFileSystemCWA::WriteOwnFile(const char* name, std::string_view bytes) {
    Core::Guarded(51540061, [&] {
        Store().SetRollback(0);
        Core::MReference<Core::IByteStream> entry(
            new MFileCWA(Core::MPathString(name), Core::MString("cwo"), store_, this, {}));
        WriteAll(*entry, bytes);
        entry->Close();
    });
}

void MFileSystemCWA::WriteFolderMarks() {
    Core::Guarded(51540061, [&] {
        for (const Core::MPathString& folder : madeFolders_) {
            const IndexNode* node = root_->Find(folder);
            if (node != nullptr && node->IsFolder()) continue;
            Store().SetRollback(0);
            Core::MReference<Core::IByteStream> entry(
                new MFileCWA(folder + Core::MPathString(kReservedFolder), Core::MString("cwo"), store_, this, {}));
            entry->Close();
        }
        madeFolders_.clear();
    });
}

void MFileSystemCWA::WriteIndexEntry() {
    Core::Guarded(51540061, [&] {
        CheckTransformReady();
        Store().SetRollback(0);
        ResolvePositions(*root_, Store());
        Core::MReference<Core::IByteStream> entry(
            new MFileCWA(Core::MPathString(kIndexEntry), Core::MString("cwo"), store_, this, {}));
        WriteIndexFile(*root_, [&](std::string_view piece) { WriteAll(*entry, piece); });
        entry->Close();
    });
}

void MFileSystemCWA::CloseArchive() {
    Core::Guarded(56270175, [&] {
        if (closed_) return;
        closed_ = true;
        Core::ScopeLock lock(ArchiveLock(), 56270175);
        FileStore& store = Store();
        if (!reading_) {
            const Core::MString rescue = ArchiveRegistry::GetString(ArchiveNames::kRescuePasswordSetting);
            if (rescue.Length() > 0) values_[Core::MString("safe_p")] = MakeRescueRecord(password_, rescue);
            WriteFolderMarks();
            store.Flush();
            WriteIndexEntry();
            store.Flush();
            const uint64_t indexPosition = EntryPosition(kIndexEntry);
            {
                // Every block of the values file carries the values password.
                PasswordSwap swap(password_, ValuesPassword());
                SetTransform(1);
                WriteOwnFile(kValuesEntry, ValuesFileBytes(values_));
                store.Flush();
            }
            SetTransform(0);
            const uint64_t valuesPosition = EntryPosition(kValuesEntry);
            store.Close();
            if (indexPosition == 0 || valuesPosition == 0)
                Core::Raise(ArchiveCodes::kUnableToWriteIndex, "Unable to write archive index");
            uint8_t trailer[kTrailerSize];
            PutLE64(trailer, valuesPosition);
            PutLE64(trailer + 8, kTrailerMagic + 1);
            PutLE64(trailer + 16, indexPosition);
            PutLE64(trailer + 24, kTrailerMagic);
            WriteAll(*stream_, std::string_view(reinterpret_cast<const char*>(trailer), sizeof trailer));
        } else {
            store.Close();
        }
        stream_->Close();
    });
}

int64_t MFileSystemCWA::ArchiveSize() { return int64_t(Store().GetSize()); }
