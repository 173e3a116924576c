// The archive file system "cwa": an archive file seen as a tree of folders
// and files.
//
// Writing: OpenArchive on a new stream with "cwo", then compression,
// encryption and password, then one OpenStream(path, "cwo") per file, each
// stream closed before the next opens, and CloseArchive, which writes the
// index, the values file and the trailer. Reading: Open of a path into an
// archive file ("/backups/Daily.cwa/docs"), or OpenArchive on a stream with
// "r", then the walk and OpenStream(path, "r"). An archive that lost its
// trailer or index is listed by scanning its entries on the first walk.
//
// All work on the store, the index and the walk runs under the process-wide
// archive lock; settings and values take no lock. One thread uses an object
// at a time. Every public operation raises the error convention's text with
// its own function code.
#pragma once

#include "FileStore.h"
#include "IO/IArchiveFileSystem.h"
#include "IO/MPathString.h"
#include "Object/MReference.h"
#include "String/MString.h"
#include "fs/ArchiveState.h"
#include "fs/IndexFile.h"
#include "fs/IndexNode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The reserved folder of the archive's own files, hidden from the walk.
inline constexpr char kReservedFolder[] = "cw20_a9f8002ac1372211";
inline constexpr char kIndexEntry[] = "cw20_a9f8002ac1372211/cwa_index";
inline constexpr char kValuesEntry[] = "cw20_a9f8002ac1372211/cwa_values";
// The trailer's index mark; the values mark is one more.
inline constexpr uint64_t kTrailerMagic = 0x01B1D502C71F7494;
inline constexpr int kTrailerSize = 32;

class MFileSystemCWA : public IArchiveFileSystem {
public:
    MFileSystemCWA();
    // Closes the archive (CloseArchive) when it is still open.
    ~MFileSystemCWA() override;

    // The archive's values. GetValue of a name not yet present adds it with
    // an empty value (so that it is written too) and answers the empty text.
    Core::MString GetValue(const Core::MString& name) override;
    void SetValue(const Core::MString& name, const Core::MString& value) override;

    // Sets the folder of the walk. A path into an archive file opens that
    // archive for reading when none is open yet; the folder is then the part
    // after the archive file's name. Answers 0.
    int Open(const Core::MPathString& path, const Core::MString& mode) override;
    // CloseArchive.
    void Close() override;

    // The walk over the folder's children; the reserved folder is hidden.
    // First scans the archive for its entries when no index is loaded,
    // reporting "Building Index" to the progress handler.
    bool First() override;
    bool Next() override;
    // The current child's name; "end_node" once the walk has ended.
    Core::MString GetName() override;
    Core::MPathString GetPath() override;
    // Whether the index holds path, or the folder of the walk joined with path.
    bool Exists(const Core::MPathString& path) override;
    int64_t GetSize() override;
    // An archive keeps no times: the three values stay as they were.
    void GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) override;
    // "d" for a child with children, "" for any other.
    Core::MString GetAttrib() override;

    // An entry stream: read when the mode holds "r", else a new entry
    // written. A path without separator is taken inside the walk's folder.
    // Raises "store null", "empty path", "Unable to find file: <path>",
    // "Encryption needs a password" (an encryption level above 0 without a
    // password), "Archive opened for reading/writing" (the other direction)
    // and "Entry name too long: <path>" (a name or a depth that the index
    // could not hold).
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString& path, const Core::MString& mode) override;
    // Entries are never removed: raises "Not implemented".
    int Delete(const Core::MPathString& path) override;
    // kIndexRebuiltCommand answers "1" for an archive opened for reading
    // whose stored index was missing or could not be read (its walk lists
    // what a scan of the blocks finds), else "";
    // "rollback" with "1" keeps the entry written next out of the index;
    // kMakeFolderCommand keeps the folder at the argument (taken as
    // OpenStream takes a path) in the archive even without entries: at
    // close, a folder still without entries gets an empty entry of the
    // reserved name, which the walk hides. Every other command answers the
    // empty text.
    Core::MString Command(const Core::MString& command, const Core::MString& argument) override;

    using IArchiveFileSystem::OpenArchive;
    // A mode holding "r" reads the trailer, the values file and the index;
    // any other starts an empty archive on the stream. A mode that both
    // reads and writes is refused. An archive still open is closed first.
    void OpenArchive(Core::MReference<Core::IByteStream> stream, const Core::MString& mode) override;
    // Opens the stream of path on the file system of its URL (a missing file
    // is created for writing and refused for reading) and goes on as above.
    void OpenArchive(const Core::MPathString& path, const Core::MString& mode) override;
    // Once per open: for a written archive the rescue record, the index, the
    // values file and the trailer; then the store and the stream are closed.
    void CloseArchive() override;
    int64_t ArchiveSize() override;
    void SetCompression(int level) override;
    void SetEncryption(int level) override;
    void SetPassword(Core::MString password) override;

    // Installs a transform of the settings on the store: encrypted under the
    // password when the encryption level is above 0 or force is set.
    void SetTransform(int force);
    // The index entry for path, made with the folders on the way.
    void AddFileToIndex(const Core::MPathString& path, uint64_t size, uint64_t position);
    // The index node of path; the root for the empty path; null when absent.
    const IndexNode* GetFileFromIndex(const Core::MPathString& path);
    // Whether the index holds path (never for the empty path).
    bool ExistsAbsolute(const Core::MPathString& path);

private:
    FileStore& Store();
    void RebuildIndex();
    void LoadOwnFiles();
    // Runs read, a read of the archive's own index or values file: false when
    // it failed on damage (logged), the failure itself for a refused password.
    bool ReadOwnFile(const std::function<void()>& read);
    // The entry stream of the archive's own file name at position.
    Core::MReference<Core::IByteStream> OpenOwnFile(const char* name, uint64_t position);
    void WriteOwnFile(const char* name, std::string_view bytes);
    // Writes the index of the entries written, every one of them on the
    // stream already.
    void WriteIndexEntry();
    // The empty entries that keep the folders asked for without entries.
    void WriteFolderMarks();
    // The position of the archive's own file name written since the index,
    // once its block is on the stream.
    uint64_t EntryPosition(const char* name);
    void FindByScan(const Core::MPathString& path, const Core::MPathString& fullPath);
    void CheckWritableEntry(const Core::MPathString& path) const;
    void CheckTransformReady() const;
    void SkipReserved();
    Core::MString ValuesPassword() const;
    // The mode that opens the archive's file for a write in mode: with the
    // attribute "e" (made for its owner only) when the archive is encrypted.
    Core::MString ContainerMode(const Core::MString& mode) const;

    Core::MPathString folder_;
    bool reading_ = false;  // the archive was opened with a mode that reads
    Core::MReference<Core::IByteStream> stream_;
    Core::MReference<FileStore> store_;
    std::shared_ptr<IndexNode> root_;
    IndexFolderCache rootFolders_;
    bool indexLoaded_ = false;
    // Reading: whether the index came from the archive's own index file.
    bool storedIndexRead_ = false;
    IndexCacheKey cacheKey_;

    // The walk: the node walked, kept alive through its tree's root.
    std::shared_ptr<IndexNode> walkRoot_;
    // Whether First ran since the last Open: before it no entry is current.
    bool walkStarted_ = false;
    const IndexNode* walkNode_ = nullptr;
    IndexNode::Children::const_iterator walkAt_;

    // The entry the name search found last, for the next search.
    bool scanStarted_ = false;
    Core::MString scanName_;
    uint64_t scanPosition_ = 0;

    int compression_ = 5;
    int encryption_ = 0;
    Core::MString password_;
    bool closed_ = true;
    ValuesMap values_;
    // The folders asked for by kMakeFolderCommand since the archive opened.
    std::vector<Core::MPathString> madeFolders_;
};
