// The rules of the save-to page that need no window: the numbers of the
// targets, the checks of a location and of a split size, the insertion of a
// path variable into a field, and the location of a folder on a disc drive.
#pragma once

#include "Platform/MountTable.h"

#include <string>
#include <vector>

namespace TargetPicker {

// A target's name: its number with at least three digits ("001", "1000").
std::string TargetId(int number);

// The name a new target gets among targets of these names: the first number
// from their count + 1 on that no target has, so an added target never takes
// the name of an existing one.
std::string NextTargetId(const std::vector<std::string>& names);

// The location without the characters a file name may not end in (\ / * ? "
// < > |) at its end, the first character always kept.
std::string TrimLocationEnd(std::string location);

// The smallest split size, in bytes (the message speaks of 6 MB).
inline constexpr long long kSplitFloor = 5373952;
inline constexpr char kSplitMessage[] = "Split size cannot be smaller than 6 MB";
inline constexpr char kSplitReplacement[] = "6 MB";
// Whether size is a split size below the floor: not "auto", not 0 bytes.
bool SplitSizeTooSmall(const std::string& size);

// What a save makes of the first target's location.
enum class LocationVerdict { Passes, NoLocation, FolderOnDisc };
inline constexpr char kNoLocationMessage[] = "No target location selected.";
inline constexpr char kFolderOnDiscMessage[] = "Folders are not supported on CD/DVD.";
// Trimmed of blanks, a location of fewer than two characters is none; a disc
// location ("cdw://" and a drive) with anything after the drive's ":", or a
// drive without its ":", names a folder on the disc.
LocationVerdict CheckLocation(const std::string& location);

// A field's text and caret after a path variable went in.
struct Insertion {
    std::string text;
    int caret = 0;
};
// Puts variable into text at the caret, over the selection (selectionStart,
// selectionLength; length 0 for none). A caret at 0 or 1 goes to the end
// first; in a file name a caret within the last three characters goes before
// the first "." (the variable lands before the extension). A variable right
// after a drive's ":" gets a separator before it. Cancelled (an empty
// variable), the text stays and only the caret moves.
Insertion InsertVariable(const std::string& text, int caret, int selectionStart, int selectionLength,
                         const std::string& variable, bool fileName);

// The location a browsed folder becomes: on a CD/DVD drive "cdw://" + the
// drive's device name + ":" ("cdw://sr0:"), the folder dropped; anywhere else
// the folder itself. mounts is the system's mount table.
std::string BrowsedLocation(const std::string& folder, const std::vector<Core::Platform::MountEntry>& mounts,
                            const std::string& sysfsRoot = "/sys");

// The mount table the page reads: /proc/self/mountinfo, or the file that the
// environment variable CAIRNSTOW_MOUNT_TABLE names (for tests that stand in
// for a disc drive).
std::string MountTableFile();

}  // namespace TargetPicker
