// One pass over the entries of a folder: what a listing of the local file
// system steps through.
//
// Listed are folders and regular files (a symbolic link to a regular file
// counts as that file), in the byte order of their names: the order in which
// an archive lists its entries, so that a backup writes each entry just
// before the one a restore reads next. Left out are
// "." and "..", other symbolic links (to folders, so that walks cannot loop,
// and dangling ones), devices, pipes and sockets (reading a pipe would hang a
// backup), and names that hold a "\", which the path type cannot name; such a
// name is logged as skipped.
//
// Given looker threads (MakeLookers), a search of a folder of many names
// has the state and attributes of its entries read there, ahead of the
// listing's thread and in the same order, while that thread works on the
// entries before: a backup's thread then finds most entries looked at
// already. Whichever thread comes to an entry first looks at it; what a
// looker finds gone, or neither a file nor a folder, is looked at again by
// the listing's thread, which alone words what is left out.
//
// Asked to (IO/IReadsAhead.h), the lookers also open the small files they
// looked at, read them to their end with their times and close them, up
// to kMostReadAhead bytes held at a time; the listing's thread takes what
// was read of the current entry with TakeReadAhead. Whatever fails on a
// looker is left to the ordinary open and read, so that it fails and is
// worded as always.
#pragma once

#include "MFileNative.h"

#include "IO/IReadsAhead.h"
#include "Platform/WinTime.h"
#include "Thread/WorkerThreads.h"

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "String/MString.h"

class FolderSearch {
public:
    // A file of more bytes is never read ahead; the bytes read ahead and not
    // taken stay below kMostReadAhead (a file that alone passes it aside).
    static constexpr size_t kLargestReadAhead = size_t{256} << 10;
    static constexpr size_t kMostReadAhead = size_t{8} << 20;

    // A file read to its end, with its times then, and closed again.
    using ReadAhead = MFileNative::ReadWhole;

    // Opens the folder. When it cannot be read, Valid() is false and errno
    // tells why. Each entry left out is added to leftOut (when given) as
    // "<why>: <path>", so that a walk can say what it did not take. With
    // lookers (made by MakeLookers, used by one search at a time), the
    // entries are looked at ahead there.
    explicit FolderSearch(const Core::MString& folder, std::vector<std::string>* leftOut = nullptr,
                          Core::WorkerThreads* lookers = nullptr,
                          Core::IReadsAhead::Files readAhead = Core::IReadsAhead::Files::None);
    // Ends the looking ahead first.
    ~FolderSearch();
    // The looker threads for the searches of one file system: four. A
    // folder of small files read ahead keeps one as busy as the thread that
    // copies them, and files that are not in the page cache keep a looker
    // waiting for the disk, so that more of them keep more reads in flight;
    // raises std::system_error when no thread is to be had.
    static std::unique_ptr<Core::WorkerThreads> MakeLookers();
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;

    bool Valid() const { return folder_ != nullptr; }
    // The open folder's descriptor, for the *at calls of its entries; -1 when not Valid.
    int Descriptor() const { return folder_ != nullptr ? ::dirfd(folder_) : -1; }

    // Moves to the next listed entry; false, and nothing current, at the end.
    bool Next();

    // The current entry.
    const std::string& Name() const { return name_; }
    uint32_t Attributes() const { return attributes_; }
    int64_t Size() const { return size_; }
    // Its creation, last-access and last-write times; outputs stay as they
    // are when the entry has gone meanwhile.
    void Times(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) const;
    // The current entry's file as the looker read it, once; nullopt when it
    // was not read ahead.
    std::optional<ReadAhead> TakeReadAhead();

private:
    // What a look at an entry found: whether it is there, its type, and
    // for a file or folder its size and attributes.
    struct Look {
        bool found = false;
        mode_t mode = 0;
        bool followed = false;
        int64_t size = 0;
        uint32_t attributes = 0;
        std::optional<ReadAhead> read;
    };
    struct LookAhead;

    // Reads every name of the folder, sorted, and hands the looks to the
    // looker; the first Next does it.
    void ReadNames();
    static Look LookAt(int descriptor, const std::string& name);
    // On a looker: the file of entry index read ahead, when the rule takes
    // it and it fits; waits while the bytes held leave it no room, unless
    // the listing's thread waits for this very entry.
    void ReadFileAhead(int descriptor, size_t index, Look& look);
    // Wakes the lookers that wait for room to see what changed.
    void SignalRoom();
    // The bytes of a read ahead were taken or dropped.
    void Release(const std::optional<ReadAhead>& read);
    // On a looker: the looks at every entry after the first that neither
    // the listing's thread nor another looker has taken, until stopped.
    void LookAtEntriesAhead();
    // A looker's look at entry index, once it is done; nullopt when the
    // listing's thread looks at it itself.
    std::optional<Look> LookedAhead(size_t index);
    void LeaveOutOther(int descriptor, const std::string& name, mode_t mode);
    void LeaveOut(const char* why, const std::string& name);

    DIR* folder_ = nullptr;
    std::vector<std::string> names_;
    size_t nextName_ = 0;
    bool namesRead_ = false;
    std::string folderPath_;
    std::vector<std::string>* leftOut_;
    std::string name_;
    std::optional<ReadAhead> read_;  // the current entry's file read ahead
    int64_t size_ = 0;
    bool followed_ = false;
    uint32_t attributes_ = 0;

    Core::WorkerThreads* lookers_;
    std::vector<std::unique_ptr<LookAhead>> lookAheads_;
    // Per name, how far its look is (kUnlooked ... in the .cpp), and the
    // looker's look, written before its stage says done.
    std::unique_ptr<std::atomic<uint8_t>[]> stages_;
    std::vector<Look> looks_;
    std::atomic<bool> stopLooking_{false};
    const Core::IReadsAhead::Files readAhead_;
    // The bytes read ahead and not yet taken or dropped.
    std::atomic<size_t> heldBytes_{0};
    // The entry the listing's thread waits for while a looker looks at it:
    // that looker reads it whatever the bytes held, since the bytes of the
    // other lookers' later entries may fill the room it waits for.
    std::atomic<size_t> listingWaitsFor_{SIZE_MAX};
    // Changed whenever room may have come, or the entry waited for or the
    // stop changed: what a looker that waits for room waits on.
    std::atomic<uint32_t> roomSignal_{0};
};
