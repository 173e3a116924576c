// A path made ready for the *at system calls, so that paths of any length
// can be reached.
//
// A short path (at most kLongPathLength bytes) is used as it is, relative to
// the current folder: the system resolves it. A longer one is walked: its
// folder part is opened piece by piece (each piece a run of whole components
// shorter than PATH_MAX, opened relative to the folder before it), and the
// last component is named relative to the folder so reached. Folders on the
// way are followed like the system's own resolution follows them, symbolic
// links included, so both forms name the same entry.
#pragma once

#include <string>
#include <string_view>

class PathAt {
public:
    // A path is long when it has more than this many bytes.
    static constexpr size_t kLongPathLength = 240;

    // Resolves path. When a folder on the way cannot be opened, Valid() is
    // false and errno tells why.
    explicit PathAt(std::string_view path);
    ~PathAt();
    PathAt(const PathAt&) = delete;
    PathAt& operator=(const PathAt&) = delete;

    bool Valid() const { return valid_; }
    // The folder descriptor for the *at call (AT_FDCWD for a short path).
    int Folder() const { return folder_; }
    // The name relative to Folder(): the whole path when it is short.
    const char* Name() const { return name_.c_str(); }
    // A path that names the same entry for calls without an *at form (the
    // extended attributes): the path itself when it is short, else the
    // entry below the folder's descriptor in /proc/self/fd.
    std::string PlainPath() const;

private:
    int folder_;
    std::string name_;
    bool valid_ = true;
};

// The plain path of the entry name below the folder of folderDescriptor:
// name itself for AT_FDCWD, else the entry below /proc/self/fd.
std::string PlainPathAt(int folderDescriptor, std::string_view name);
