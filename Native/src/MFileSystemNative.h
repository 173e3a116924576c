// The file system of the URL scheme "file": local, removable and network
// drives.
//
// The empty path is the list of drives (FileDrives.h), every other path a
// POSIX path ("/" is the root folder). A listing runs Open, First, then Next
// until it answers false; the entry operations describe the current entry,
// whose full path is GetPath().Folder() + GetName(). A listing with the mode
// of attribute letters lists only the entries that carry all of them ("d":
// folders), whose states and attributes a thread of the file system's own
// reads ahead (FolderSearch.h), and once asked to (IO/IReadsAhead.h) the
// small files too. Streams are MFileNative objects, or MFileSpan
// objects for archive files (names holding ".cwa") written to a file system
// whose largest file is below 5000000000 bytes (FAT) and read while a ".002"
// part exists.
//
// Once asked to (IO/IWritesBehind.h), a new file that a keeping open writes
// is handed to writer threads of the file system's own when put in place
// (FileWriters.h), unless it passes FileWriters::kLargestFile; whatever
// later touches its path (Exists, OpenStream, Delete, a listing) waits for
// it first. Until the writes are settled (TakeWriteFailures with wait),
// a folder that was found missing and then made by these writes holds
// only what this file system put there (MadeFolders.h). One object serves
// one thread at a time. Setting CAIRNSTOW_TEST_PART_SIZE
// to a number of bytes makes every written archive file split at that size
// on any file system (for tests).
#pragma once

#include "FileDrives.h"
#include "FileWriters.h"
#include "FolderSearch.h"
#include "MadeFolders.h"

#include "IO/IFileSystem.h"
#include "IO/IReadsAhead.h"
#include "IO/IWritesBehind.h"
#include "IO/MPathString.h"
#include "IO/OpenMode.h"
#include "Object/MReference.h"
#include "Platform/FileIO.h"
#include "String/MString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class MFileSystemNative : public Core::IFileSystem, public Core::IWritesBehind, public Core::IReadsAhead {
public:
    // The part size of split archive files.
    static constexpr int64_t kPartSize = 4194304000;
    // Files of drives whose largest file is below this are split.
    static constexpr int64_t kSplitBelow = 5000000000;

    MFileSystemNative();
    ~MFileSystemNative() override;

    // "type" and "label" of the current drive in a listing of the drives;
    // "free_space" and "max_file_size" of the file system of the opened
    // folder. Any other key, and a key without its object, give empty text.
    Core::MString GetValue(const Core::MString& key) override;

    // Prepares the listing of folder (the drives for the empty path) and
    // answers 0; answers -1, and changes nothing, when folder names a file.
    int Open(const Core::MPathString& folder, const Core::MString& mode) override;
    void Close() override;
    bool First() override;
    // Raises "First not called" when no listing was started.
    bool Next() override;
    // True when there is no current entry.
    bool End();
    Core::MString GetName() override;
    Core::MPathString GetPath() override;
    bool Exists(const Core::MPathString& path) override;
    int64_t GetSize() override;
    void GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) override;
    Core::MString GetAttrib() override;

    // Opens the file at path (a bare name: in the opened folder); a creating
    // mode first makes the missing folders. Raises "Create Dir failed: " and
    // "Unable to open file (". A keeping mode ("k") over a plain file (no
    // link), or a missing one, opens its replacement beside it instead
    // (FileReplacement.h), with the old file's owner and mode if any (for a
    // missing one, where the file system allows, a file without a name); a
    // replacement neither put in place nor discarded is removed when the
    // file system goes.
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString& path, const Core::MString& mode) override;
    // Removes the file, or the empty folder, at path (resolved as Exists
    // does). Raises "File does not exist: ", and "Delete failed: " when the
    // system refuses or the file is read-only; 0 otherwise.
    int Delete(const Core::MPathString& path) override;
    // kMakeFolderCommand makes the folder at the argument (a bare name: in
    // the opened folder) with the folders on the way; raises "Create Dir
    // failed: ". kPutInPlaceCommand and kDiscardReplacementCommand put the
    // file written beside the argument's in its place or drop it
    // (FileReplacement.h): the one a keeping open made, else the argument
    // with kReplacementSuffix; kAwaitsPlaceCommand tells whether a keeping
    // open made one. kTakeLeftOutCommand answers the entries that
    // listings left out since it was last asked. kConfineWritesCommand keeps every later write
    // below its folder off symbolic links (ConfinedPath.h). Any other command answers the empty text.
    Core::MString Command(const Core::MString& command, const Core::MString& argument) override;

    // Whether path names an entry: a file or a folder, or, for a path with
    // wildcards, anything that matches it.
    bool ExistsAbsolute(const Core::MPathString& path);

    void WriteBehind() override { writeBehind_ = true; }
    void ReadAhead(Files files) override { readAhead_ = files; }
    std::vector<Failure> TakeWriteFailures(bool wait) override;

private:
    // Opens path's folder and waits for its exclusive lock (kHoldPlaceCommand).
    void HoldPlace(const std::string& path);
    bool InDriveList() const { return driveListMode_; }
    // Steps the search until an entry carries every attribute of the mask.
    bool SkipFiltered(bool found);
    // Path as Exists resolves it: joined to the opened folder when only that exists.
    Core::MPathString Resolve(const Core::MPathString& path);
    // The place that path names and that exists, as Resolve looks for it:
    // path itself, else path joined to the opened folder; none when neither
    // exists. Each place is looked at once.
    std::optional<Core::MPathString> ExistingPlace(const Core::MPathString& path);
    // The part size for a stream of path with mode; 0 for a single file.
    // Whether path names an archive file, which may be split into parts.
    static bool NamesArchive(const Core::MPathString& path);
    int64_t SplitPartSize(const Core::MPathString& path, const Core::MString& mode);
    // The replacement of the plain file at path, or of the missing one,
    // opened beside it; null when path names anything else.
    // knownMissing: Exists found nothing there just before.
    Core::MReference<Core::IByteStream> OpenReplacement(const Core::MPathString& path, const Core::MString& mode,
                                                        const Core::OpenMode& letters, bool confined, bool knownMissing);

    // Before the first file that a keeping open writes into a folder: the
    // replacements a killed run left there go (RemoveLeftReplacements).
    void RemoveLeftReplacementsOnce(const Core::MPathString& path, bool confined);
    // The folder of path, opened as the writes there reach it.
    Core::Platform::FileDescriptor OpenFolderOf(const Core::MPathString& path, bool confined) const;
    // Before a backup's temporary archive is created at path: removes the
    // temporaries of that archive that a killed run left beside it.
    void RemoveLeftArchiveTemporaries(const Core::MPathString& path, bool confined);
    std::set<std::string> sweptFolders_;

    // A file being written beside the one it replaces, and the confined
    // root it was opened under; or, for a file not there yet, one without a
    // name (FileReplacement.h), held open here until it is named or dropped.
    struct Replacement {
        std::string beside;
        std::string confinedRoot;
        Core::Platform::FileDescriptor unnamed;
        // A file to be written behind: its stream gathers the bytes here.
        std::shared_ptr<FileWriters::File> behind;
    };
    // Puts the replacement of path in its place, or drops it.
    static bool PutInPlace(const std::string& path, Replacement& replacement);
    static void Discard(Replacement& replacement);
    std::map<std::string, Replacement> replacements_;  // by the path of the file they replace

    // The stream of path opened with mode the ordinary way, never written behind.
    Core::MReference<Core::IByteStream> OpenStreamNow(const Core::MPathString& path, const Core::MString& mode);
    // Hands the file of replacement to the writers.
    void HandOver(Replacement& replacement);
    // A file the writers are done with: one they refused is written now,
    // and a failure to write it is kept for TakeWriteFailures.
    void TakeBack(std::unique_ptr<FileWriters::File> file);
    // Takes back the files the writers are done with; with wait, all of
    // them, once written. AwaitWritesTo waits for all of them when one
    // goes to path.
    void TakeBackWritten(bool wait);
    void AwaitWritesTo(std::string_view path);
    // The path that the last look found missing, until the next open,
    // command or deletion.
    std::string lastMissing_;
    // While files are written behind: the folders found missing and made
    // by this file system, whose names Exists knows without a look.
    MadeFolders madeFolders_;
    bool writeBehind_ = false;
    bool writingNow_ = false;  // within OpenStreamNow
    std::unique_ptr<FileWriters> writers_;
    std::vector<Failure> writeFailures_;

    std::vector<std::string> leftOut_;  // entries the listings left out, for kTakeLeftOutCommand
    Core::Platform::FileDescriptor heldPlace_;  // the folder locked by kHoldPlaceCommand
    std::string confinedRoot_;     // kConfineWritesCommand's folder; empty: writes go anywhere
    Core::MString currentFolder_;  // the opened folder with a trailing "/"; empty for the drives
    Core::MPathString openedPath_{""};
    uint32_t mask_ = 0;
    // The thread that looks at a listing's entries ahead; made by the
    // first listing, and kept past search_, which uses it.
    std::unique_ptr<Core::WorkerThreads> lookers_;
    Files readAhead_ = Files::None;
    std::unique_ptr<FolderSearch> search_;
    bool hasEntry_ = false;
    bool driveListMode_ = false;
    int driveIndex_ = 0;
    Core::MReference<FileDrives> drives_;
};
