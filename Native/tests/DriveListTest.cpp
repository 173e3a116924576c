// The drives: the list that waits for the probes of its fixed and network
// drives, and the room of the file system that holds a path.
#include "FileDrives.h"
#include "FileSystemSpace.h"
#include "NativeTestSupport.h"

#include "IO/MPathString.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(FileSystemSpace, LargestFileFreeSpaceAndDiscOfAPath) {
    NativeTest::Scratch scratch;
    EXPECT_EQ(LargestFileAt(scratch.Path()), 1099511627776);
    // A folder still to be made lies on the file system of the folder above.
    EXPECT_EQ(LargestFileAt(scratch / "missing/below"), 1099511627776);
    EXPECT_GT(FreeSpaceAt(scratch / "missing/below"), 0);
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
