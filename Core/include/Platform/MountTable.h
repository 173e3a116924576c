// The drives of the system: the mounted file systems that hold files, read
// from a mount table in the form of /proc/self/mountinfo, each named by its
// mount point, with its kind, label and largest file. The drive of a path is
// the mount that holds it (MountOf): the "file" file system lists the drives,
// the engine asks whether a target lies on removable media.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Core::Platform {

// The kinds of drives; each has its own label and kind text.
enum class DriveKind { Fixed, Removable, CD, Network };

struct MountEntry {
    std::string mountPoint;  // "/", "/home", "/media/ann/STICK"
    std::string root;        // the folder of the file system mounted there
    std::string type;        // "ext4", "vfat", "nfs4" …
    std::string source;      // "/dev/sda1", "//server/share", "server:/export"
    std::string device;      // "major:minor"
};

// The mounts of a table's text, in its order; malformed lines are left out.
std::vector<MountEntry> ParseMountTable(std::string_view text);
// The mounts of the process's table (or of the table file given for tests);
// none when it cannot be read.
std::vector<MountEntry> ReadMountTable(const std::string& tableFile = "/proc/self/mountinfo");

// Whether a mount is offered as a drive: a file system of disks, discs or
// networks (not proc, sysfs, tmpfs and the other kernel file systems),
// mounted with its own root (not a bind mount of a sub-folder or a file),
// except btrfs, whose sub-volumes have roots of their own.
bool IsDrive(const MountEntry& mount);

// The kind: iso9660 and udf, or an "sr" device, are CD drives; nfs, cifs,
// smb3 and sshfs are network drives; a device that sysfs calls removable,
// or one on USB, is removable; the rest are fixed. sysfsRoot is "/sys" but
// for tests.
DriveKind KindOf(const MountEntry& mount, const std::string& sysfsRoot = "/sys");

// "CD Drive", "Network Drive", "Removable Media" or "Local Disk".
const char* DefaultLabel(DriveKind kind);
// "CD Drive", "Network Drive" or "Local Disk" (removable drives too).
const char* KindText(DriveKind kind);

// The label of a network drive, "<share> on '<server>'" from its source
// ("//server/share", "server:/export/share", "user@host:/path"); empty when
// the source names no share.
std::string NetworkLabel(std::string_view source);

// The volume label of the mount's device from /dev/disk/by-label (or the
// folder given for tests); empty when it has none.
std::string VolumeLabel(const MountEntry& mount, const std::string& byLabelFolder = "/dev/disk/by-label");

// The largest file one piece may hold on a file system of this type: FAT
// and CD file systems 4194304000 bytes, all others 1099511627776.
int64_t LargestFileForType(std::string_view type);

// The mount that holds path: the one whose mount point is the longest
// leading run of path's components (the last listed wins a tie, as the
// kernel's later mount hides an earlier one). The path is taken as written
// (not resolved); a relative path or an empty table gives an empty entry.
MountEntry MountOf(std::string_view path, const std::vector<MountEntry>& mounts);

}  // namespace Core::Platform
