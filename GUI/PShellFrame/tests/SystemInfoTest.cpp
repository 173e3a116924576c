// The readers and the text of "system.log".
#include "ErrorLog.h"
#include "SystemInfo.h"

#include <gtest/gtest.h>

namespace {

using Core::Platform::DriveKind;
using Core::Platform::MountEntry;

// Checks the functions that gather and format what goes into the system log, mostly on literal
// text so that the results do not depend on the machine. Two tables of cases drive one test body
// each: release texts for OsNameFromRelease, and mounts with a kind and a size answer for
// DriveLine. Plain tests pin the memory parser, the percentage and the assembled log text. The
// last fixture writes a real file, so it looks only for parts that do not vary with the system.
struct ReleaseCase {
    const char* name;
    const char* text;
    const char* expected;
};

class OsReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(OsReleaseTest, TakesThePrettyName) {
    EXPECT_EQ(Frame::OsNameFromRelease(GetParam().text), GetParam().expected);
}

// PRETTY_NAME wins even when NAME stands before it; NAME is only the fallback. Surrounding quotes
// of either kind and a trailing carriage return are dropped, and an escaped quote becomes a plain
// one. Lines without a key or a value are passed over, and with neither name the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, OsReleaseTest,
    ::testing::Values(ReleaseCase{"Quoted", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                                  "Debian GNU/Linux 12 (bookworm)"},
                      ReleaseCase{"CrLfAndSingleQuotes", "PRETTY_NAME='Fedora Linux 39'\r\n", "Fedora Linux 39"},
                      ReleaseCase{"Escapes", "PRETTY_NAME=\"A \\\"quoted\\\" name\"", "A \"quoted\" name"},
                      ReleaseCase{"Unquoted", "PRETTY_NAME=Alpine", "Alpine"},
                      ReleaseCase{"NameAlone", "NAME=Arch\nID=arch\n", "Arch"},
                      ReleaseCase{"Nothing", "ID=x\ngarbage\n=\n", ""}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

TEST(SystemInfoTest, MemoryFiguresAreBytesInSixtyFourBits) {
    // MemFree is there as a distractor: the available figure has to be 8192000 kB, not 100 kB.
    const Frame::MemoryFigures figures = Frame::MemoryFromMeminfo(
        "MemTotal:       32768000 kB\nMemFree:   100 kB\nMemAvailable:    8192000 kB\n"
        "SwapTotal:       2048 kB\nSwapFree:        1024 kB\n");
    // The product is 33554432000; the ull suffix keeps the test's own multiplication out of 32
    // bits.
    EXPECT_EQ(figures.ramTotal, 32768000ull * 1024);  // above 4 GB
    EXPECT_EQ(figures.ramAvailable, 8192000ull * 1024);
    EXPECT_EQ(figures.swapTotal, 2048ull * 1024);
    EXPECT_EQ(figures.swapFree, 1024ull * 1024);
    // A line without a colon, a lone colon and a value that is no number leave the total at 0.
    EXPECT_EQ(Frame::MemoryFromMeminfo("nonsense\n:\nMemTotal: x kB").ramTotal, 0u);
}

TEST(SystemInfoTest, UsageIsThePartInUseAndZeroBelowAHundred) {
    // (1000000000 - 250000000) of 1000000000 is 75 percent.
    EXPECT_EQ(Frame::UsagePercent(1000000000, 250000000), 75u);
    EXPECT_EQ(Frame::UsagePercent(32768000ull * 1024, 8192000ull * 1024), 75u);
    EXPECT_EQ(Frame::UsagePercent(0, 0), 0u);
    // 89 of 99 are in use, yet a total below 100 counts as 0; the zero total above meets the same
    // rule.
    EXPECT_EQ(Frame::UsagePercent(99, 10), 0u);
    EXPECT_EQ(Frame::UsagePercent(200, 200), 0u);
    EXPECT_EQ(Frame::UsagePercent(200, 0), 100u);
}

struct DriveCase {
    const char* name;
    MountEntry mount;
    DriveKind kind;
    // nullopt stands for a size that could not be had, which differs from a disk that reports 0
    // and 0.
    std::optional<Frame::DriveSize> size;
    const char* line;
};

class DriveLineTest : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DriveLineTest, OnlyLocalDisksShowTheirTypeAndSize) {
    bool asked = false;
    // The size comes through a callback, so the test can tell whether DriveLine asked at all.
    const Frame::DriveSizeQuery size = [&](const std::string&) {
        asked = true;
        return GetParam().size;
    };
    // This call has to come before the check of asked, because it is what may set the flag.
    EXPECT_EQ(Frame::DriveLine(GetParam().mount, GetParam().kind, size), GetParam().line);
    EXPECT_EQ(asked, GetParam().kind == DriveKind::Fixed) << "only a local disk is asked for its size";
}

// A local disk without a size, or with sizes of 0, ends at the tab after its file system type.
// Other kinds leave the type out as well: iso9660 never reaches the CD line, which ends in two
// bare tabs.
INSTANTIATE_TEST_SUITE_P(
    Drives, DriveLineTest,
    ::testing::Values(
        DriveCase{"LocalDisk", {"/", "/", "ext4", "/dev/sda1", "8:1"}, DriveKind::Fixed, Frame::DriveSize{100, 5000},
                  "\t/\tLocal Disk\text4\t100\t5000"},
        DriveCase{"LocalDiskWithoutSize", {"/home", "/", "xfs", "/dev/sda2", "8:2"}, DriveKind::Fixed, std::nullopt,
                  "\t/home\tLocal Disk\txfs\t"},
        DriveCase{"EmptyLocalDisk", {"/data", "/", "ext4", "/dev/sdb1", "8:17"}, DriveKind::Fixed,
                  Frame::DriveSize{0, 0}, "\t/data\tLocal Disk\text4\t"},
        DriveCase{"CD", {"/media/cd", "/", "iso9660", "/dev/sr0", "11:0"}, DriveKind::CD, std::nullopt,
                  "\t/media/cd\tCD Drive\t\t"},
        DriveCase{"Network", {"/mnt/share", "/", "nfs4", "srv:/x", "0:50"}, DriveKind::Network, std::nullopt,
                  "\t/mnt/share\tNetwork Drive\t\t"},
        DriveCase{"Removable", {"/media/stick", "/", "vfat", "/dev/sdc1", "8:33"}, DriveKind::Removable,
                  std::nullopt, "\t/media/stick\tRemovable Media\t\t"}),
    [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

TEST(SystemInfoTest, TheLogHoldsItsLinesInOrderWithCrLf) {
    Frame::SystemFacts facts;
    facts.systemName = "Debian GNU/Linux 12 (bookworm)";
    // Total and available memory, then the same pair for swap: 250000000 available gives
    // RAM_USED=75, and a swap total of 0 gives SWAP_USED=0 without a division by zero.
    facts.memory = {1000000000, 250000000, 0, 0};
    facts.programFolder = "/opt/cairnstow/";
    facts.version = "2.3";
    facts.driveLines = {"\t/\tLocal Disk\text4\t1\t2", "\t/media/cd\tCD Drive\t\t"};
    EXPECT_EQ(Frame::SystemLogText(facts),
              "OS=Linux Debian GNU/Linux 12 (bookworm)\r\nRAM_TOTAL=1000000000\r\nRAM_USED=75\r\nSWAP_TOTAL=0\r\n"
              "SWAP_USED=0\r\nCAIRNSTOW_PATH=/opt/cairnstow/\r\nCAIRNSTOW_VERSION=2.3\r\nDRIVES\r\n"
              "\t/\tLocal Disk\text4\t1\t2\r\n\t/media/cd\tCD Drive\t\t\r\n");
    facts.version.clear();  // an empty value gives no line
    EXPECT_EQ(Frame::SystemLogText(facts).find("CAIRNSTOW_VERSION"), std::string::npos);
}

class SystemLogWriteTest : public CoreTest::ErrorLogTest {};

TEST_F(SystemLogWriteTest, ReplacesTheLogAndAFailedWriteIsOnlyLogged) {
    CoreTest::WriteFile(folder.Path() + "/system.log", "old line\r\n");
    // The folder is passed with its closing slash.
    Frame::WriteSystemLog(folder.Path() + "/", "2.3");
    const std::string log = CoreTest::ReadFile(folder.Path() + "/system.log");
    // rfind from position 0 can match only at the start, so this tests the log's first characters.
    EXPECT_EQ(log.rfind("OS=Linux ", 0), 0u) << log;
    EXPECT_EQ(log.find("old line"), std::string::npos);
    EXPECT_NE(log.find("\r\nDRIVES\r\n\t"), std::string::npos) << "a drive line or more";

    EXPECT_NO_THROW(Frame::WriteSystemLog(folder.Path() + "/missing/", "2.3"));
    // The search stops at the comma after the path, since the reason that follows depends on the
    // system.
    EXPECT_NE(Log().find("91087325,Unable to write " + folder.Path() + "/missing/system.log, "), std::string::npos)
        << Log();
}

}  // namespace
