/*
 * Reads a Linux mount table in the mountinfo format and answers questions about its entries: which
 * count as drives, of what kind they are, how to label them and which one holds a path.
 * ReadMountTable feeds ParseMountTable, and the entries it yields are the input of most other
 * functions. Kinds come from the file system type and then from sysfs, volume labels from a folder
 * of links named by label. Nothing is cached, so each call looks at the system afresh.
 */
#include "Platform/MountTable.h"

#include <dirent.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr int64_t kFatLargestFile = 4194304000;
constexpr int64_t kLargestFile = 1099511627776;

// A type in neither this list nor the next, such as proc or tmpfs, is never a drive.
constexpr std::string_view kDiskTypes[] = {"ext2",  "ext3",   "ext4",     "xfs",  "btrfs",   "f2fs",
                                           "jfs",   "reiserfs", "zfs",    "bcachefs", "vfat", "msdos",
                                           "exfat", "ntfs",   "ntfs3",    "fuseblk", "hfs", "hfsplus",
                                           "iso9660", "udf",  "overlay"};
constexpr std::string_view kNetworkTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs"};

template <size_t N>
bool OneOf(std::string_view value, const std::string_view (&set)[N]) {
    for (std::string_view item : set)
        if (item == value) return true;
    return false;
}

// Mount tables write blanks, tabs, newlines and backslashes as \ooo.
std::string UnescapeOctal(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7') {
            // For example, \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// udev writes unsafe bytes of label names as \xHH.
std::string UnescapeHex(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += static_cast<char>(std::strtol(std::string(text.substr(i + 2, 2)).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Follows every link to the final path; empty when the path does not resolve, which callers test
// before comparing.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

namespace Core::Platform {

std::vector<MountEntry> ParseMountTable(std::string_view text) {
    std::vector<MountEntry> mounts;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        // Fields are split while blanks inside them are still escaped; unescaping first would
        // break a mount point with a blank in two.
        for (std::string field; fields >> field;) parts.push_back(field);
        // Six fixed fields come first, then any number of optional ones up to a lone "-", so type
        // and source are counted from the dash. In "29 1 8:2 / /home rw shared:1 - ext4 /dev/sda2
        // rw" the dash is field 7, the type 8 and the source 9. Lines too short for this are
        // skipped.
        size_t dash = 6;
        while (dash < parts.size() && parts[dash] != "-") ++dash;
        if (parts.size() < 6 || dash + 2 >= parts.size()) continue;
        mounts.push_back(MountEntry{UnescapeOctal(parts[4]), UnescapeOctal(parts[3]), parts[dash + 1],
                                    UnescapeOctal(parts[dash + 2]), parts[2]});
    }
    return mounts;
}

// A table that cannot be opened gives an empty list, not an error.
std::vector<MountEntry> ReadMountTable(const std::string& tableFile) {
    std::ifstream in(tableFile);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMountTable(text.str());
}

bool IsDrive(const MountEntry& mount) {
    if (!OneOf(mount.type, kDiskTypes) && !OneOf(mount.type, kNetworkTypes)) return false;
    // A root other than "/" means that only a subfolder is mounted, as with a bind mount, and
    // would show the same disk twice. Subvolumes of btrfs and network shares have such roots in
    // normal use, so they are let through.
    return mount.root == "/" || mount.type == "btrfs" || OneOf(mount.type, kNetworkTypes);
}

DriveKind KindOf(const MountEntry& mount, const std::string& sysfsRoot) {
    if (mount.type == "iso9660" || mount.type == "udf") return DriveKind::CD;
    if (OneOf(mount.type, kNetworkTypes)) return DriveKind::Network;
    // For device 8:2 this resolves the link dev/block/8:2 to the device's own folder, whose path
    // shows the bus it hangs on.
    std::string device = RealPath(sysfsRoot + "/dev/block/" + mount.device);
    // File systems such as overlay and btrfs report device numbers without a block device behind
    // them, and end here.
    if (device.empty()) return DriveKind::Fixed;
    if (device.substr(device.rfind('/') + 1).starts_with("sr")) return DriveKind::CD;
    if (device.find("/usb") != std::string::npos) return DriveKind::Removable;
    std::ifstream partition(device + "/partition");
    if (partition) device = device.substr(0, device.rfind('/'));  // the whole disk holds "removable"
    return ReadFirstLine(device + "/removable") == "1" ? DriveKind::Removable : DriveKind::Fixed;
}

const char* DefaultLabel(DriveKind kind) {
    switch (kind) {
        case DriveKind::CD: return "CD Drive";
        case DriveKind::Network: return "Network Drive";
        case DriveKind::Removable: return "Removable Media";
        case DriveKind::Fixed: break;
    }
    return "Local Disk";
}

// Unlike DefaultLabel, this gives removable media the text of a local disk.
const char* KindText(DriveKind kind) {
    switch (kind) {
        case DriveKind::CD: return "CD Drive";
        case DriveKind::Network: return "Network Drive";
        default: return "Local Disk";
    }
}

// Both forms are brought to "host/path" and cut at the last slash: "//nas/music" gives "music on
// 'nas'", and "nas:/export/music" gives "music on 'nas/export'". A source with no host or no
// folder gives an empty label.
std::string NetworkLabel(std::string_view source) {
    std::string name;
    if (source.starts_with("//")) {
        name = source.substr(2);
    } else if (const size_t colon = source.find(':'); colon != std::string_view::npos) {
        const std::string_view path = source.substr(colon + 1);
        name = std::string(source.substr(0, colon)) + (path.starts_with("/") ? "" : "/") + std::string(path);
    } else {
        return {};
    }
    while (!name.empty() && name.back() == '/') name.pop_back();
    const size_t last = name.rfind('/');
    if (last == std::string::npos || last == 0) return {};
    return name.substr(last + 1) + " on '" + name.substr(0, last) + "'";
}

std::string VolumeLabel(const MountEntry& mount, const std::string& byLabelFolder) {
    // Both sides are resolved before comparing, since the mount's source may itself be a link, as
    // names under /dev/mapper are.
    const std::string device = RealPath(mount.source);
    if (device.empty()) return {};
    DIR* folder = ::opendir(byLabelFolder.c_str());
    if (folder == nullptr) return {};
    std::string label;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (RealPath(byLabelFolder + "/" + name) == device) {
            label = UnescapeHex(name);
            // Leaves the loop rather than the function, so that the folder is still closed.
            break;
        }
    }
    ::closedir(folder);
    return label;
}

int64_t LargestFileForType(std::string_view type) {
    if (type == "vfat" || type == "msdos" || type == "iso9660" || type == "udf") return kFatLargestFile;
    return kLargestFile;
}

MountEntry MountOf(std::string_view path, const std::vector<MountEntry>& mounts) {
    MountEntry holder;
    for (const MountEntry& mount : mounts) {
        const std::string_view point = mount.mountPoint;
        // The character behind the mount point must be a slash or the end, so "/home" holds
        // "/home/x" but not "/homes".
        const bool holds = point == "/" ? path.starts_with('/')
                                        : path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/');
        // The longest mount point wins. On equal length the later entry does, because a later
        // mount on the same folder covers the earlier one. With no match the answer is an empty
        // entry.
        if (holds && point.size() >= holder.mountPoint.size()) holder = mount;
    }
    return holder;
}

}  // namespace Core::Platform
