// The byte stream of one entry inside an archive, over the archive's block
// store.
//
// Written entries: small writes gather in a buffer and go to the store in
// pieces of at most 32,757 bytes; a write of 32,758 bytes or more goes
// straight to the store, which takes up to 65,536 bytes of it (the caller
// writes the rest in further calls). Close ends the entry and enters it in
// the archive's index, unless the store's rollback value is 1: an entry whose
// copy failed is kept out of the index.
//
// Read entries: the store is positioned on the entry before the stream is
// made; reads are served one chunk at a time from a 64 KiB buffer. An entry
// whose bytes end before (or after) the size the index records for it is
// damaged: the read that reaches its end raises "Entry damaged: <path>".
#pragma once

#include "FileStore.h"
#include "IO/IByteStream.h"
#include "IO/MPathString.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <cstdint>
#include <memory>
#include <optional>

class MFileSystemCWA;

class MFileCWA : public Core::IByteStream {
public:
    // A mode holding "w" writes a new entry (the store's AddFile, whose
    // failures pass through); any other reads. fileSystem receives the index
    // entry at Close; keepAlive holds it for as long as the stream lives
    // (empty for the archive's own files, written while it closes).
    // expectedSize is the size the index records for a read entry, when
    // known. Raises "store null" for a null store.
    MFileCWA(const Core::MPathString& path, const Core::MString& mode, Core::MReference<FileStore> store,
             MFileSystemCWA* fileSystem, Core::MReference<Core::IObject> keepAlive, uint64_t readPosition = 0,
             std::optional<uint64_t> expectedSize = std::nullopt);
    // Closes the stream first.
    ~MFileCWA() override;

    // Fewer bytes than asked only at the entry's end. A failure names the
    // entry: "[FILE:<path>][FID:<position>][SIZE:<bytes written>]".
    int64_t Read(char* buffer, int64_t count) override;
    int64_t Write(const char* buffer, int64_t count) override;
    // Ends a written entry and enters it in the index; nothing more the
    // second time, or for a read entry.
    void Close() override;

private:
    static constexpr uint32_t kBufferSize = 65536;
    // A gathered piece is handed on before it would reach this size.
    static constexpr uint32_t kGatherLimit = 32758;

    Core::MReference<FileStore> storeHandle_;
    FileStore* store_;
    Core::MPathString path_;
    MFileSystemCWA* fileSystem_;
    Core::MReference<Core::IObject> keepAlive_;
    std::unique_ptr<uint8_t[]> buffer_;
    uint64_t written_ = 0;
    std::optional<uint64_t> expectedSize_;
    uint64_t delivered_ = 0;
    uint64_t entryPosition_ = 0;
    uint32_t fill_ = 0;
    uint32_t readOffset_ = 0;
    bool writing_ = false;
    bool indexPending_ = false;
};
