// Putting a file written beside the one it replaces in that file's place,
// or dropping it: the local file system's kPutInPlaceCommand and
// kDiscardReplacementCommand (IO/IFileSystem.h). A file may be stored in
// parts (MFileSpan.h); the parts go with it.
//
// A plain file that the local file system opened itself as the replacement
// of another ("k" open) has a fresh hidden name of its own instead, since
// path + kReplacementSuffix may be one of the user's files. With a confined
// root (ConfinedPath.h) the rename and removal follow no link below it.
// While it is written it carries kReplacementMark, so that one a killed run
// left behind is known for what it is and removed by the next run
// (RemoveLeftReplacements).
#pragma once

#include "String/MString.h"

#include <sys/types.h>

#include <string>
#include <string_view>

// The extended attribute that a replacement the local file system opened
// itself carries while it is written: what tells one that a killed run left
// behind from a user's own file of the same form of name.
inline constexpr char kReplacementMark[] = "user.cairnstow.replacing";

// Renames replacement (path + kReplacementSuffix unless named) and its
// parts over path and its parts, the first part last, and removes the parts
// of the old file that the new one does not have. False (errno set) when the
// new file is missing or a rename failed.
bool PutReplacementInPlace(const Core::MString& path, const Core::MString& replacement);
bool PutReplacementInPlace(const Core::MString& path);

// Removes replacement (path + kReplacementSuffix unless named) and its
// parts; path stays untouched.
void DiscardReplacement(const Core::MString& path, const Core::MString& replacement);
void DiscardReplacement(const Core::MString& path);

// A hidden name beside path not likely to be taken: ".<name>.<six letters>".
std::string ReplacementNameBeside(const std::string& path);

// Renames the plain file replacement over path, both in one folder. False
// (errno set) when the rename failed.
bool PutFileInPlace(const std::string& replacement, const std::string& path, const std::string& confinedRoot);

// Removes the plain file replacement.
void DiscardFile(const std::string& replacement, const std::string& confinedRoot);

// The replacement of a file that is not there yet may have no name at all
// while it is written (O_TMPFILE): a run killed meanwhile leaves nothing,
// so it needs no mark, and naming it is one link.
// Opens such a file for writing in the folder of path (below a confined
// root as ConfinedPath reaches it, its folders made). The descriptor, or -1
// (errno set) where none can be made or named: the caller then writes a
// marked replacement beside path instead.
int OpenUnnamedReplacement(const std::string& path, mode_t mode, const std::string& confinedRoot);
// Names the file without a name open at descriptor path. Where an entry of
// that name came meanwhile, the file takes its place as PutFileInPlace
// puts a replacement. False (errno set) when that failed.
bool PutUnnamedInPlace(int descriptor, const std::string& path, const std::string& confinedRoot);

// Removes from the open folder the replacements that a run killed while
// writing them left there: regular files, not links, named
// ".<name>.<six letters or digits>" beside a file <name>, that carry
// kReplacementMark. Nothing else is touched.
void RemoveLeftReplacements(int folder);

// A backup writes its archive "<name>" under "<name>.<six letters or
// digits>.new" (parts of a split one add ".002" and so on) and renames it
// over "<name>" when whole. While such a file is written, the run holds an
// exclusive flock on it and it carries kReplacementMark with this machine's
// identity as value; the mark goes before the lock at Close. A run killed
// while writing leaves a marked file that nobody holds a lock on: that is
// how a leftover is told from a file a live run is writing. Only the machine
// that wrote a file judges it, since a shared folder's locks may be seen on
// one machine only.

// The archive name that entry (a name, no folder) is a temporary of by its
// form; empty when it has not that form.
std::string_view ArchiveOfTemporary(std::string_view entry);

// The mark value of the temporaries this machine writes: its machine id, else
// its host name.
const std::string& ThisMachine();

// Removes from the open folder the temporaries of the archive archiveName
// that a killed run of this machine left: regular files, not links, of that
// form, marked with ThisMachine and not locked by anyone. Nothing else is
// touched.
void RemoveLeftArchiveTemporaries(int folder, std::string_view archiveName);
