// The settings file "cairnstow.ini" on disk: reading its lines, copying the
// default file in, and writing it without ever losing the old one, under a
// lock that every process takes to write it.
//
// Format: text lines ended by CR LF (LF alone is read too). A line holds a
// key, "=" and a value: the key is the text before the first "=", the value
// the text after it. A line without "=" has the empty key. There are no
// sections, comments or quoting. Bytes pass through unchanged.
#pragma once

#include "IO/MPathString.h"
#include "Platform/FileIO.h"
#include "String/MString.h"

#include <optional>
#include <vector>

namespace Core {

// One line of the file.
struct SettingsLine {
    MString key;
    MString value;
    // False for a line without "=" (a blank line, a comment).
    bool hasValue = false;
};

// The index of the first line that has a "=" and whose key equals key
// ignoring case; -1 when there is none.
int FindSetting(const std::vector<SettingsLine>& lines, const MString& key);

// The file at one path, with the default file that stands in for it when it
// is missing. The file may hold secrets: it is made with mode 0600, and a
// rewrite keeps the mode of the file it replaces.
class SettingsFile {
public:
    SettingsFile(const MPathString& path, const MPathString& defaultPath);

    const MPathString& Path() const { return path_; }
    bool Exists() const;

    // Copies the default file to the path when nothing is there; an existing
    // file is never written over (also not one that appears meanwhile).
    // Answers 0, or the errno of the step that failed (ENOENT when there is no
    // default file either).
    int CopyDefaultIfMissing() const;

    // The lines of the file. A file that cannot be read, is no regular file
    // or holds a zero byte (no text does; blocks a crash or a disk fault left
    // zero-filled do) raises a text that names the file and the fault.
    std::vector<SettingsLine> Read() const;

    // The lines of the file as it now stands; nothing when it is missing or
    // cannot be read as settings (Read would raise).
    std::optional<std::vector<SettingsLine>> ReadIfThere() const;

    // Waits for the lock that keeps the writers of the file apart (in every
    // process): the lock file "<file>.lock" beside it (Platform/FileLock.h).
    // 0 with held holding it, or the errno of the step that failed.
    int Lock(Platform::FileDescriptor& held) const noexcept;

    // Replaces the file by lines, each ended by CR LF: written to a temporary
    // file in the same folder, flushed and renamed over the old file, so the
    // old file stays whole until the new one is complete. Answers 0, or the
    // errno of the step that failed (the old file is then untouched).
    int Write(const std::vector<SettingsLine>& lines) const noexcept;

private:
    MPathString path_;
    MPathString defaultPath_;
};

}  // namespace Core
