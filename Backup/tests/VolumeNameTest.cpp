/*
 * Checks how a volume's number becomes part of its file name. A table drives the first test, one
 * row per case, from a plain name and a number to the expected name. The second test starts from
 * the path of one volume and asks for the next one's.
 */
#include "VolumeName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct VolumeCase {
    const char* name;
    // GoogleTest finds this by argument lookup and shows the case's name in its messages instead
    // of the struct's raw bytes.
    friend void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }
    const char* file;
    int volume;
    const char* expected;
};

class VolumeNameTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeNameTest, OnlyTheFileNameChanges) {
    EXPECT_EQ(std::string(VolumeFileName(GetParam().file, GetParam().volume).view()), GetParam().expected);
}

// The number is padded to three digits but never cut: 2 gives 002, 1000 stays 1000. The lambda
// turns name into the test's suffix, so names must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Volumes, VolumeNameTest,
    ::testing::Values(VolumeCase{"First", "backup.cwa", 1, "backup.cwa"}, VolumeCase{"Second", "backup.cwa", 2, "backup-part002.cwa"},
                      VolumeCase{"Twelfth", "backup.cwa", 12, "backup-part012.cwa"},
                      VolumeCase{"NineHundredNinetyNinth", "backup.cwa", 999, "backup-part999.cwa"},
                      VolumeCase{"ThousandthKeepsEveryDigit", "backup.cwa", 1000, "backup-part1000.cwa"},
                      VolumeCase{"ThousandAndSecondIsNotTheSecond", "backup.cwa", 1002, "backup-part1002.cwa"},
                      VolumeCase{"NoExtension", "backup", 2, "backup-part002"},
                      VolumeCase{"DotInAFolder", "/mnt/my.disk/backup", 3, "/mnt/my.disk/backup-part003"},
                      VolumeCase{"LastDotOfTheName", "/mnt/my.disk/daily.2024.cwa", 2, "/mnt/my.disk/daily.2024-part002.cwa"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The second argument is the number of the volume the path belongs to. Going from 2 to 3 replaces
// "-part002", while from 1 the whole name counts as the base.
TEST(LaterVolumeName, ALaterVolumeIsNamedFromAnyVolumeBeforeIt) {
    EXPECT_EQ(LaterVolumeFileName(Core::MPathString("/b/backup.cwa"), 1, 2), Core::MPathString("/b/backup-part002.cwa"));
    EXPECT_EQ(LaterVolumeFileName(Core::MPathString("/b/backup-part002.cwa"), 2, 3), Core::MPathString("/b/backup-part003.cwa"));
    EXPECT_EQ(LaterVolumeFileName(Core::MPathString("/b/x-part002"), 2, 3), Core::MPathString("/b/x-part003"));
    // A first volume whose own name ends as a part's keeps it.
    EXPECT_EQ(LaterVolumeFileName(Core::MPathString("/b/x-part002.cwa"), 1, 2), Core::MPathString("/b/x-part002-part002.cwa"));
}
