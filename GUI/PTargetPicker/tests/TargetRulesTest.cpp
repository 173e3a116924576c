// The save-to page's rules without a window: target numbers, the location and
// split-size checks, the variable insertion and the location of a folder on
// a disc drive.
#include "TargetRules.h"

#include <gtest/gtest.h>

using namespace TargetPicker;

// The search starts at the count plus one and moves up past taken numbers. With "002" and "003" it
// starts at 003, finds it taken and gives 004; the free 001 is not filled.
TEST(TargetRules, ANewTargetTakesTheFirstFreeNumberFromTheCountOn) {
    struct Case {
        std::vector<std::string> names;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "001"},
        {{"001"}, "002"},
        {{"001", "002", "003", "004", "005", "006", "007", "008", "009"}, "010"},
        {{"001", "003"}, "004"},  // a gap never makes the new target take an existing name
        {{"002", "003"}, "004"},
    };
    for (const Case& c : cases) EXPECT_EQ(NextTargetId(c.names), c.expected);
    // Three digits are a minimum width, not a limit: after 999 targets the number grows to four
    // digits.
    std::vector<std::string> many;
    for (int i = 1; i <= 999; ++i) many.push_back(TargetId(i));
    EXPECT_EQ(NextTargetId(many), "1000");
}

TEST(TargetRules, FirstLocationChecks) {
    struct Case {
        const char* location;
        LocationVerdict expected;
    };
    const Case cases[] = {
        {"", LocationVerdict::NoLocation},
        {"/", LocationVerdict::NoLocation},
        {"   ", LocationVerdict::NoLocation},
        {"  /media/backup  ", LocationVerdict::Passes},
        {"cdw://sr0:", LocationVerdict::Passes},
        {"cdw://", LocationVerdict::Passes},
        {"cdw://sr0:/Backup", LocationVerdict::FolderOnDisc},
        {"cdw://sr0", LocationVerdict::FolderOnDisc},
        {"CDW://sr0:/Backup", LocationVerdict::Passes},  // only the system's own spelling is a disc
    };
    for (const Case& c : cases) EXPECT_EQ(CheckLocation(c.location), c.expected) << '"' << c.location << '"';
}

// The floor is 5373952 bytes and is itself allowed. Units count in 1024s: 5 MB is 5242880 and
// falls below, while 5300 KB is 5427200 and passes. "auto", "0" and empty text are not measured
// against the floor.
TEST(TargetRules, SplitSizesBelowTheFloorAreRefused) {
    const std::pair<const char*, bool> cases[] = {
        {"5 MB", true},   {"5300 KB", false}, {"5373951", true}, {"5373952", false},
        {"auto", false},  {"0", false},       {"", false},       {"6 MB", false},
        {"1 k", true},
    };
    for (const auto& [size, refused] : cases) EXPECT_EQ(SplitSizeTooSmall(size), refused) << size;
}

// Wildcards and the bar are cut from the end as well as slashes, but a root made only of slashes
// keeps one.
TEST(TargetRules, BrowsingStartsWithoutTrailingSeparators) {
    const std::pair<const char*, const char*> cases[] = {
        {"/media/backups/", "/media/backups"}, {"/media/b*?|", "/media/b"}, {"/", "/"}, {"//", "/"}, {"", ""}};
    for (const auto& [location, expected] : cases) EXPECT_EQ(TrimLocationEnd(location), expected);
}

TEST(TargetRules, VariablesGoInAtTheCaretOrBeforeTheExtension) {
    struct Case {
        const char* name;
        const char* text;
        int caret, selectionStart, selectionLength;
        const char* variable;
        bool fileName;
        const char* expected;
        int expectedCaret;
    };
    // At the end of a file name the variable goes in at 6, before ".cwa", and the caret lands
    // behind its six characters, at 12. A replaced selection leaves the caret at the selection's
    // start, 7. An empty variable keeps the text but still moves the caret to the insertion point.
    const Case cases[] = {
        {"file caret at end", "backup.cwa", 10, 10, 0, "%DATE%", true, "backup%DATE%.cwa", 12},
        {"file caret inside", "backup.cwa", 3, 3, 0, "%D%", true, "bac%D%kup.cwa", 6},
        {"location caret at end", "/media/b", 8, 8, 0, "%D%", false, "/media/b%D%", 11},
        {"caret at start goes to the end", "/media", 0, 0, 0, "%D%", false, "/media%D%", 9},
        {"selection replaced", "/media/old/x", 7, 7, 3, "%D%", false, "/media/%D%/x", 7},
        {"after a drive", "x:", 2, 2, 0, "%D%", false, "x:/%D%", 6},
        {"cancelled", "backup.cwa", 10, 10, 0, "", true, "backup.cwa", 6},
    };
    for (const Case& c : cases) {
        const Insertion got =
            InsertVariable(c.text, c.caret, c.selectionStart, c.selectionLength, c.variable, c.fileName);
        EXPECT_EQ(got.text, c.expected) << c.name;
        EXPECT_EQ(got.caret, c.expectedCaret) << c.name;
    }
}

TEST(TargetRules, AFolderOnADiscDriveBecomesTheDrive) {
    const std::vector<Core::Platform::MountEntry> mounts = Core::Platform::ParseMountTable(
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 11:0 / /media/ann/DISC ro,relatime shared:9 - iso9660 /dev/sr0 ro\n"
        "41 22 8:17 / /media/ann/STICK rw,relatime shared:10 - vfat /dev/sdb1 rw\n");
    ASSERT_EQ(mounts.size(), 3u);
    // The drive's name comes from the mount's device, /dev/sr0, not from its folder. What lies
    // below the mount point is dropped, since CheckLocation refuses a folder on a disc; folders on
    // other file systems come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"/media/ann/DISC/backups", "cdw://sr0:"},
        {"/media/ann/DISC", "cdw://sr0:"},
        {"/media/ann/STICK/backups", "/media/ann/STICK/backups"},
        {"/home/ann", "/home/ann"},
    };
    for (const auto& [folder, expected] : cases) EXPECT_EQ(BrowsedLocation(folder, mounts, "/nonexistent"), expected);
}
