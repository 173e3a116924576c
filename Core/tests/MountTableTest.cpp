// The mount table: its lines, which mounts are drives, their kinds from
// sysfs, their labels, and the mount that holds a path.
#include "Platform/MountTable.h"
#include "TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Core::Platform;

TEST(MountTable, ParsesFieldsAndEscapes) {
    // The optional fields before the lone "-" vary in number, none in the first line and two in
    // the second, so the type and the source have to be found from the "-" onwards. "\040" is an
    // octal escape for a space. A line that does not parse is skipped without losing the others.
    const auto mounts = ParseMountTable(
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "40 27 8:17 / /media/ann/MY\\040STICK rw shared:5 master:2 - vfat /dev/sdb1 rw\n"
        "garbage\n");
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].type, "ext4");
    EXPECT_EQ(mounts[1].mountPoint, "/media/ann/MY STICK");
    EXPECT_EQ(mounts[1].source, "/dev/sdb1");
    EXPECT_EQ(mounts[1].device, "8:17");
}

TEST(MountTable, OnlyFileSystemsOfDisksDiscsAndNetworksAreDrives) {
    // The root tells a single mounted file from a folder: "/etc/hosts" on ext4 is no drive, while
    // an exported folder or a btrfs subvolume is one. Types that hold no stored files of their
    // own, such as proc, are refused even with root "/".
    struct Case {
        const char* type;
        const char* root;
        bool drive;
    } cases[] = {{"ext4", "/", true},  {"vfat", "/", true},       {"nfs4", "/export", true}, {"iso9660", "/", true},
                 {"ext4", "/etc/hosts", false}, {"btrfs", "/@home", true}, {"tmpfs", "/", false},
                 {"proc", "/", false}, {"cgroup2", "/", false},   {"overlay", "/", true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsDrive(MountEntry{"/m", c.root, c.type, "/dev/x", "8:1"}), c.drive) << c.type << " " << c.root;
}

TEST(MountTable, KindsComeFromTheTypeAndTheDevice) {
    CoreTest::TempFolder sysfs;
    const fs::path devices = fs::path(sysfs.Path()) / "devices";
    // A small copy of the sysfs layout. A partition has no "removable" file of its own, so for
    // sdb1 the flag must be read from the disk above it. The folder sdc has no such file either
    // and counts as removable through the "usb1" in its path.
    fs::create_directories(devices / "pci/sdb/sdb1");
    fs::create_directories(devices / "pci/usb1/sdc");
    fs::create_directories(devices / "pci/sr0");
    fs::create_directories(devices / "pci/sda/sda1");
    CoreTest::WriteFile((devices / "pci/sdb/removable").string(), "1\n");
    CoreTest::WriteFile((devices / "pci/sdb/sdb1/partition").string(), "1\n");
    CoreTest::WriteFile((devices / "pci/sda/removable").string(), "0\n");
    CoreTest::WriteFile((devices / "pci/sda/sda1/partition").string(), "1\n");
    fs::create_directories(fs::path(sysfs.Path()) / "dev/block");
    // The device number of a mount leads to its folder through these links, so KindOf has to
    // resolve them before it can look at the parents.
    fs::create_directory_symlink(devices / "pci/sdb/sdb1", fs::path(sysfs.Path()) / "dev/block/8:17");
    fs::create_directory_symlink(devices / "pci/usb1/sdc", fs::path(sysfs.Path()) / "dev/block/8:32");
    fs::create_directory_symlink(devices / "pci/sr0", fs::path(sysfs.Path()) / "dev/block/11:0");
    fs::create_directory_symlink(devices / "pci/sda/sda1", fs::path(sysfs.Path()) / "dev/block/8:1");

    // The type alone settles cifs and iso9660, whose numbers have no link here. An optical drive
    // stays a CD even with ext4 on it, and a device unknown to sysfs, such as 0:45, counts as
    // fixed.
    struct Case {
        const char* type;
        const char* device;
        DriveKind kind;
    } cases[] = {{"vfat", "8:17", DriveKind::Removable}, {"ext4", "8:32", DriveKind::Removable},
                 {"udf", "11:0", DriveKind::CD},         {"ext4", "11:0", DriveKind::CD},
                 {"ext4", "8:1", DriveKind::Fixed},      {"btrfs", "0:45", DriveKind::Fixed},
                 {"cifs", "0:50", DriveKind::Network},   {"iso9660", "7:0", DriveKind::CD}};
    for (const Case& c : cases)
        EXPECT_EQ(KindOf(MountEntry{"/m", "/", c.type, "/dev/x", c.device}, sysfs.Path()), c.kind)
            << c.type << " " << c.device;
    EXPECT_STREQ(KindText(DriveKind::Removable), "Local Disk");
    EXPECT_STREQ(DefaultLabel(DriveKind::Removable), "Removable Media");
}

TEST(MountTable, LabelsOfNetworkAndLocalDrives) {
    // The last component comes first and the rest goes between the quotes, so
    // "fileserver:/export/home" splits into "home" and "fileserver/export". A source without a
    // share, or one that is a local device, gives an empty label.
    EXPECT_EQ(NetworkLabel("//server/public"), "public on 'server'");
    EXPECT_EQ(NetworkLabel("//server/public/"), "public on 'server'");
    EXPECT_EQ(NetworkLabel("fileserver:/export/home"), "home on 'fileserver/export'");
    EXPECT_EQ(NetworkLabel("fileserver:/export"), "export on 'fileserver'");
    EXPECT_EQ(NetworkLabel("ann@host:"), "");
    EXPECT_EQ(NetworkLabel("/dev/sda1"), "");

    CoreTest::TempFolder dev;
    CoreTest::WriteFile(dev / "sdb1", "");
    ASSERT_EQ(::mkdir((dev / "by-label").c_str(), 0755), 0);
    // The label is the name of the link that leads to the device, with "\x20" standing for a
    // space. The target is relative to the by-label folder, so it must be resolved from there
    // before it is compared.
    ASSERT_EQ(::symlink("../sdb1", (dev / "by-label/MY\\x20STICK").c_str()), 0);
    EXPECT_EQ(VolumeLabel(MountEntry{"/m", "/", "vfat", dev / "sdb1", "8:17"}, dev / "by-label"), "MY STICK");
    EXPECT_EQ(VolumeLabel(MountEntry{"/m", "/", "vfat", dev / "sdc1", "8:33"}, dev / "by-label"), "");
}

TEST(MountTable, LargestFileByFileSystemType) {
    // 4000 * 1024 * 1024 bytes, a little below the 4 GiB at which FAT32 ends; ext4 gets 2 to the
    // power of 40.
    EXPECT_EQ(LargestFileForType("vfat"), 4194304000);
    EXPECT_EQ(LargestFileForType("iso9660"), 4194304000);
    EXPECT_EQ(LargestFileForType("ext4"), 1099511627776);
}

TEST(MountTable, ThePathsMountIsItsLongestMountPointByWholeComponents) {
    // Two lines mount on /home, and the later one hides the earlier, so 8:33 is expected and not
    // 8:2.
    const std::vector<MountEntry> mounts = ParseMountTable(
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"
        "3 1 8:17 / /media/ann/STICK rw - vfat /dev/sdb1 rw\n"
        "4 1 8:33 / /home rw - ext4 /dev/sdc1 rw\n");
    struct Case {
        const char* path;
        const char* mountPoint;
        const char* device;
    } cases[] = {{"/", "/", "8:1"},           {"/etc/passwd", "/", "8:1"},      {"/home", "/home", "8:33"},
                 {"/home/ann/x", "/home", "8:33"}, {"/homes/x", "/", "8:1"},  {"/media/ann/STICK/b.cwa", "/media/ann/STICK", "8:17"},
                 {"/media/ann/STICKS", "/", "8:1"}, {"relative/x", "", ""}};
    // "/homes/x" and "/media/ann/STICKS" begin with the text of a mount point but are not inside
    // it, so they belong to "/". A relative path matches no mount and gives an empty entry.
    for (const Case& c : cases) {
        const MountEntry mount = MountOf(c.path, mounts);
        EXPECT_EQ(mount.mountPoint, c.mountPoint) << c.path;
        EXPECT_EQ(mount.device, c.device) << c.path;
    }
    EXPECT_EQ(MountOf("/x", std::vector<MountEntry>{}).mountPoint, "");
}

TEST(MountTable, TheProcessTableHoldsTheRootFolder) {
    // Reads the table of the running process, where just the root can be relied on. A table that
    // cannot be opened gives an empty list, not a failure.
    EXPECT_EQ(MountOf("/", ReadMountTable()).mountPoint, "/");
    EXPECT_TRUE(ReadMountTable("/nonexistent/mountinfo").empty());
}

}  // namespace
