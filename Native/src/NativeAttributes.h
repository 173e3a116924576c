// The attribute word of a Linux file, in the Windows bits that the attribute
// letters stand for (IO/FileAttributes.h):
//  - "d" from the file type;
//  - "r" when the owner has no write bit;
//  - "h" for a name that begins with ".";
//  - "a", the archive bit, is emulated: it is set while the extended attribute
//    "user.cairnstow.archived" is missing or does not hold the file's current
//    modification time and size, and clearing it writes that attribute. On a
//    file system without user attributes "a" stays set and cannot be cleared.
//  - "n" when no other bit is set, as Windows reports it.
// The other letters have no Linux meaning: they are never reported and
// setting them changes nothing.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace NativeAttributes {

// The archive mark of a file in this state: its modification time and size.
std::string ArchiveMark(const struct stat& state);

// Whether the file at plainPath (see PathAt::PlainPath) carries the mark of
// state. follow: read the attribute of a symbolic link's target.
bool IsArchived(const std::string& plainPath, bool follow, const struct stat& state);

// The same for the entry name in the folder of folderDescriptor (AT_FDCWD:
// name is a plain path), looked up relative to the folder where the system
// can.
bool IsArchivedAt(int folderDescriptor, const char* name, bool follow, const struct stat& state);

// The attribute word of an entry named name (its last component) in state;
// archived as IsArchived answered.
uint32_t FromState(const struct stat& state, std::string_view name, bool archived);

// Writes (archived) or removes the mark of the file at plainPath, whose state
// is state; a symbolic link is followed. False with errno on failure; removing
// a mark that is not there, or that the file system cannot hold, succeeds.
bool SetArchived(const std::string& plainPath, const struct stat& state, bool archived);

// The permission bits after applying the read-only bit: all write bits off
// for read-only, the owner's write bit on otherwise.
mode_t ModeWithReadOnly(mode_t mode, bool readOnly);

}  // namespace NativeAttributes
