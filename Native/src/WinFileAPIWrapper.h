// The path-based file calls of the local file system, for paths of any
// length (see PathAt.h for how long paths are reached).
//
// Paths are texts with "/" separators, absolute or relative to the current
// folder. No operation raises or logs: each answers as its system call does
// and leaves errno set when it fails. The operations keep no state, so any
// thread may call them at any time.
//
// What a path names: the entry itself, except that a symbolic link to a
// regular file counts as that file (reading it reads the file). Deleting or
// removing never follows the last component.
#pragma once

#include "String/MString.h"

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

class WinFileAPIWrapper {
public:
    // The answer of GetFileAttributes for an entry that cannot be read.
    static constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;

    // openat with flags | O_CLOEXEC and mode for a created file; the
    // descriptor, or -1.
    static int CreateFile(const Core::MString& path, int flags, mode_t mode);
    // mkdir with mode 0777 less the umask.
    static bool CreateDirectory(const Core::MString& path);
    // rmdir of an empty folder.
    static bool RemoveDirectory(const Core::MString& path);
    // unlink of anything but a folder; a symbolic link itself is removed.
    static bool DeleteFile(const Core::MString& path);
    // rename of an entry (not followed) over another, replacing it.
    static bool RenameFile(const Core::MString& from, const Core::MString& to);
    // A descriptor of the folder for reading its entries (fdopendir), or -1.
    static int OpenFolder(const Core::MString& path);

    // The state of the entry named name in the folder of folderDescriptor
    // (AT_FDCWD and a path for a plain path): lstat, except for a symbolic
    // link to a regular file, which gives the file's state with followed set.
    static bool EntryState(int folderDescriptor, const char* name, struct stat& state, bool& followed);
    // The same for a path of any length.
    static bool EntryState(const Core::MString& path, struct stat& state, bool& followed);

    // The attribute word of the entry (NativeAttributes.h), or kInvalidAttributes.
    // state, when given, receives the state the word was made from.
    static uint32_t GetFileAttributes(const Core::MString& path, struct stat* state = nullptr);
    // The attribute word of the entry named name in the folder of
    // folderDescriptor, whose EntryState gave state and followed; displayName
    // is the entry's last component.
    static uint32_t AttributesOf(int folderDescriptor, const char* name, std::string_view displayName,
                                 const struct stat& state, bool followed);
    // Applies the read-only and archive bits of attributes to the entry; the
    // bits without a Linux meaning are ignored. False when a change failed,
    // clearing the archive bit where the file system holds no user attributes
    // included.
    // known: the entry's state (a link followed) as just read, which spares
    // reading it again.
    static bool SetFileAttributes(const Core::MString& path, uint32_t attributes,
                                  const struct stat* known = nullptr);

    // Creates every missing folder of an absolute path, the last component
    // included, from the top down; an existing entry of a name is passed
    // over. False for a relative path, and when a creation fails (errno of
    // that failure).
    static bool ForceDirectories(const Core::MString& path);
    // Whether the path names an existing entry that is no folder.
    static bool FileExists(const Core::MString& path);
};
