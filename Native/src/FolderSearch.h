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
#pragma once

#include "Platform/WinTime.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "String/MString.h"

class FolderSearch {
public:
    // Opens the folder. When it cannot be read, Valid() is false and errno
    // tells why. Each entry left out is added to leftOut (when given) as
    // "<why>: <path>", so that a walk can say what it did not take.
    explicit FolderSearch(const Core::MString& folder, std::vector<std::string>* leftOut = nullptr);
    ~FolderSearch();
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
    int64_t Size() const { return static_cast<int64_t>(state_.st_size); }
    // Its creation, last-access and last-write times; outputs stay as they
    // are when the entry has gone meanwhile.
    void Times(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) const;

private:
    // Reads every name of the folder, sorted; the first Next does it.
    void ReadNames();
    void LeaveOut(const char* why, const std::string& name);

    DIR* folder_ = nullptr;
    std::vector<std::string> names_;
    size_t nextName_ = 0;
    bool namesRead_ = false;
    std::string folderPath_;
    std::vector<std::string>* leftOut_;
    std::string name_;
    struct stat state_ {};
    bool followed_ = false;
    uint32_t attributes_ = 0;
};
