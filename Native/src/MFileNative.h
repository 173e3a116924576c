// The byte stream over one local file.
//
// The constructor opens the file at once from a path and an open mode
// (IO/OpenMode.h); a file that does not open is logged, not raised, and
// leaves a stream whose IsValid is false. Opening retries in a fixed order:
// once more after 500 ms; with the backup capabilities when access was
// refused; and, for a writing mode ("w" or "o"), after making the file
// writable (its attributes come back when that attempt fails too).
//
// Every Read and Write is one system call on the caller's buffer (none on a
// stream over a file read whole, see ReadWhole), except that Write goes on
// until every byte is written: it writes all or raises "Write failed: "
// under 46228652, a full disk included. One stream serves one thread at a
// time.
//
// A file created exclusively under the name of a backup's temporary archive
// (FileReplacement.h) is held with an exclusive flock and marked as being
// written until Close, so that the next run tells one a killed run left.
#pragma once

#include "IO/IFile.h"
#include "IO/MPathString.h"
#include "IO/OpenMode.h"
#include "Platform/WinTime.h"
#include "String/MString.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class MFileNative : public Core::IFile {
public:
    MFileNative(const Core::MPathString& path, const Core::MString& mode);
    // The same for a path below confinedRoot, reached without following any
    // link below it (ConfinedPath.h); an empty root confines nothing.
    MFileNative(const Core::MPathString& path, const Core::MString& mode, std::string confinedRoot);
    // The same for the entry name in the open folder of folderDescriptor,
    // which path names too: the first open is made relative to that folder,
    // without a walk of the whole path; the descriptor is not kept.
    MFileNative(const Core::MPathString& path, const Core::MString& mode, int folderDescriptor, const char* name);
    // The stream over a file opened already for writing, as an open of path
    // with mode would have; the stream owns the descriptor and closes it.
    struct Opened {
        int descriptor;
    };
    MFileNative(const Core::MPathString& path, const Core::MString& mode, Opened opened);
    // A file read to its end already, and closed (FolderSearch.h): every
    // byte it held and its times then.
    struct ReadWhole {
        std::string bytes;
        Core::FILETIME creation{};
        Core::FILETIME lastAccess{};
        Core::FILETIME lastWrite{};
    };
    // The stream of path opened with the read mode over a file read whole:
    // its reads, seeks, size and times are those of the bytes and times
    // read, without a system call; attributes go by path as always.
    MFileNative(const Core::MPathString& path, const Core::MString& mode, ReadWhole read);
    // Marks the stream as being destroyed (position -2) and closes it.
    ~MFileNative() override;

    // The permission bits of a file that an open with mode makes.
    static mode_t CreateModeOf(const Core::OpenMode& mode);

    // Opens path with mode, closing a held file first. Raises "open file path
    // empty" and "open file flags empty"; any other failure leaves IsValid false.
    void OpenHandle(const Core::MPathString& path, const Core::MString& mode);
    // Whether the last open produced a file.
    bool IsValid() const { return valid_; }
    // Why the last open failed (an errno value); 0 after a successful one.
    int OpenError() const { return openError_; }
    // The symbolic link that stood in the way of a confined open; empty when none did.
    const std::string& LinkInWay() const { return linkInWay_; }
    // Gives the open file the owner (where allowed) and the mode of the file
    // of state, as a file replaced in place keeps them.
    void TakeAccessOf(const struct stat& state);
    // Marks the open file with the extended attribute name until Close,
    // which takes the mark off again; a file system that keeps no such
    // attributes leaves the file unmarked.
    void MarkUntilClosed(const char* name, std::string_view value = "1");

    // The bytes read, 0 at the end of the file.
    int64_t Read(char* buffer, int64_t count) override;
    // Writes every byte and answers count.
    int64_t Write(const char* buffer, int64_t count) override;
    // Releases the file; the position becomes -1 (unless a mark is set).
    void Close() override;
    // Moves to offset from the beginning ("b"), the end ("e") or the current
    // position (any other origin); answers the new file position.
    int64_t Seek(int64_t offset, char origin) override;
    // The stream's own counter: 0 after the open (also after an append open,
    // which stands at the end of the file), -1 after Close.
    int64_t GetPosition() override { return position_; }
    // The size of the open file; 0 without one.
    int64_t GetSize() override;
    // The open file's times; the outputs stay as they are when they cannot be read.
    void GetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) override;
    // Sets the last-access and last-write times (null ones stay); creation
    // times cannot be set on Linux. A failure is logged.
    void SetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) override;
    // The file's attribute letters, read by path; empty when it cannot be read.
    Core::MString GetAttrib() override;
    // Sets the attributes of the letters by path; raises "set attributes failed: ".
    void SetAttrib(const Core::MString& letters) override;

private:
    // One open attempt with the prepared flags; the descriptor or -1.
    int Attempt();

    bool valid_ = false;
    int openError_ = 0;
    bool hasHandle_ = false;  // an open was attempted and not closed (descriptor may be -1)
    int descriptor_ = -1;
    // The folder and name of the constructor's open; -1 for every other open.
    int openFolder_ = -1;
    const char* openName_ = nullptr;
    // The state that the latest GetAttrib read, for a SetAttrib right after
    // it (the archive bit cleared from what was just read); any write or
    // open forgets it.
    std::optional<struct stat> attribState_;
    int64_t position_ = 0;
    // The file read whole that the stream gives out instead of a descriptor.
    std::optional<ReadWhole> read_;
    Core::MString mode_;
    Core::MPathString path_;
    int flags_ = 0;
    mode_t createMode_ = 0666;
    std::string confinedRoot_;
    std::string linkInWay_;
    const char* mark_ = nullptr;  // the attribute MarkUntilClosed set
};
