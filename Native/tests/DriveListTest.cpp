// The drives: the mount table, kinds from sysfs, labels, and the list that
// waits for the probes of its fixed and network drives.
#include "FileDrives.h"
#include "MountTable.h"
#include "NativeTestSupport.h"

#include "IO/MPathString.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(MountTable, ParsesFieldsAndEscapes) {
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
    NativeTest::Scratch sysfs;
    const fs::path devices = fs::path(sysfs.Path()) / "devices";
    fs::create_directories(devices / "pci/sdb/sdb1");
    fs::create_directories(devices / "pci/usb1/sdc");
    fs::create_directories(devices / "pci/sr0");
    fs::create_directories(devices / "pci/sda/sda1");
    NativeTest::WriteFile((devices / "pci/sdb/removable").string(), "1\n");
    NativeTest::WriteFile((devices / "pci/sdb/sdb1/partition").string(), "1\n");
    NativeTest::WriteFile((devices / "pci/sda/removable").string(), "0\n");
    NativeTest::WriteFile((devices / "pci/sda/sda1/partition").string(), "1\n");
    fs::create_directories(fs::path(sysfs.Path()) / "dev/block");
    fs::create_directory_symlink(devices / "pci/sdb/sdb1", fs::path(sysfs.Path()) / "dev/block/8:17");
    fs::create_directory_symlink(devices / "pci/usb1/sdc", fs::path(sysfs.Path()) / "dev/block/8:32");
    fs::create_directory_symlink(devices / "pci/sr0", fs::path(sysfs.Path()) / "dev/block/11:0");
    fs::create_directory_symlink(devices / "pci/sda/sda1", fs::path(sysfs.Path()) / "dev/block/8:1");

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
    EXPECT_EQ(NetworkLabel("//server/public"), "public on 'server'");
    EXPECT_EQ(NetworkLabel("//server/public/"), "public on 'server'");
    EXPECT_EQ(NetworkLabel("fileserver:/export/home"), "home on 'fileserver/export'");
    EXPECT_EQ(NetworkLabel("fileserver:/export"), "export on 'fileserver'");
    EXPECT_EQ(NetworkLabel("ann@host:"), "");
    EXPECT_EQ(NetworkLabel("/dev/sda1"), "");

    NativeTest::Scratch dev;
    NativeTest::WriteFile(dev / "sdb1", "");
    ASSERT_EQ(::mkdir((dev / "by-label").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("../sdb1", (dev / "by-label/MY\\x20STICK").c_str()), 0);
    EXPECT_EQ(VolumeLabel(MountEntry{"/m", "/", "vfat", dev / "sdb1", "8:17"}, dev / "by-label"), "MY STICK");
    EXPECT_EQ(VolumeLabel(MountEntry{"/m", "/", "vfat", dev / "sdc1", "8:33"}, dev / "by-label"), "");
}

TEST(MountTable, LargestFileByFileSystem) {
    EXPECT_EQ(LargestFileForType("vfat"), 4194304000);
    EXPECT_EQ(LargestFileForType("iso9660"), 4194304000);
    EXPECT_EQ(LargestFileForType("ext4"), 1099511627776);
    NativeTest::Scratch scratch;
    EXPECT_EQ(LargestFileAt(scratch.Path()), 1099511627776);
    EXPECT_EQ(LargestFileAt(scratch / "missing"), 0);
    EXPECT_FALSE(IsOnCd(scratch.Path()));
    EXPECT_GT(FreeSpaceAt(scratch.Path()), 0);
}

TEST(FileDrives, ListsWhatAnswersInTableOrderWithKindsAndMediaNames) {
    NativeTest::Scratch scratch;
    ASSERT_EQ(::mkdir((scratch / "disk").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((scratch / "offsite").c_str(), 0755), 0);
    NativeTest::WriteFile(scratch / "offsite/cwmedia.ini", "[media]\r\nname=OFFSITE\r\n");
    const std::string table =
        "1 0 0:91 / " + scratch / "disk" + " rw - ext4 /dev/nothing rw\n" +
        "2 0 0:92 / " + scratch / "tmp" + " rw - tmpfs tmpfs rw\n" +
        "3 0 0:93 / " + scratch / "gone" + " rw - ext4 /dev/nothing rw\n" +
        "4 0 0:94 / " + scratch / "disc" + " ro - iso9660 /dev/sr9 ro\n" +
        "5 0 0:95 /export " + scratch / "offsite" + " rw - nfs4 srv:/export rw\n";
    NativeTest::WriteFile(scratch / "mountinfo", table);

    Core::MReference<FileDrives> drives = FileDrives::Start(scratch / "mountinfo", 1);
    ASSERT_EQ(drives->Count(), 3);
    const FileDrives::Drive disk = drives->At(0), disc = drives->At(1), offsite = drives->At(2);
    EXPECT_EQ(disk.name, scratch / "disk");
    EXPECT_EQ(disk.kind, "Local Disk");
    EXPECT_EQ(disk.label, "Local Disk");
    EXPECT_EQ(disk.largestFile, 1099511627776);
    EXPECT_EQ(disc.name, scratch / "disc");  // listed without a probe, even with no disc in it
    EXPECT_EQ(disc.kind, "CD Drive");
    EXPECT_EQ(disc.largestFile, 4194304000);
    EXPECT_EQ(offsite.kind, "Network Drive");
    EXPECT_EQ(offsite.label, "export on 'srv'");
    EXPECT_EQ(Core::MPathString("%OFFSITE%/x").EvalEnv(), Core::MPathString((scratch / "offsite/x").c_str()));
}

TEST(FileDrives, TheProcessListHoldsTheRootFolder) {
    Core::MReference<FileDrives> drives = FileDrives::Shared();
    bool root = false;
    for (int i = 0; i < drives->Count(); ++i) root = root || drives->At(i).name == "/";
    EXPECT_TRUE(root);
}

}  // namespace
