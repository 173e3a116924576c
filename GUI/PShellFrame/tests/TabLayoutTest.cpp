// The layout table read as the main window builds it.
#include "TabLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pins how the layout table turns into tabs for a given list of hidden names. GroupsToBuild yields
// the groups in order, with "|" for a blank tab; this helper reduces them to names so that a whole
// row compares at once. The other tests look into the groups' images and entries, match single
// names with IsHidden, and pass built groups to SpacerPositions.
std::vector<std::string> GroupNames(const std::string& hide) {
    std::vector<std::string> names;
    for (const Frame::LayoutGroup& group : Frame::GroupsToBuild(hide)) names.push_back(group.name);
    return names;
}

struct HideCase {
    const char* name;
    const char* hide;
    std::vector<std::string> groups;
};

class GroupsTest : public ::testing::TestWithParam<HideCase> {};

TEST_P(GroupsTest, BuildsTheGroupsThatAreNotHidden) { EXPECT_EQ(GroupNames(GetParam().hide), GetParam().groups); }

// Hiding tells case apart, so "backup" removes nothing, and the name of a page leaves the row of
// groups as it is.
INSTANTIATE_TEST_SUITE_P(
    HideTabs, GroupsTest,
    ::testing::Values(HideCase{"Nothing", "", {"Backup", "Restore", "|", "Settings", "Logs", "|", "Help"}},
                      // The second blank tab would follow the first: it is left out.
                      HideCase{"SettingsAndLogs", "Settings,Logs", {"Backup", "Restore", "|", "Help"}},
                      HideCase{"CaseCounts", "backup", {"Backup", "Restore", "|", "Settings", "Logs", "|", "Help"}},
                      HideCase{"APageOnly", "Schedule", {"Backup", "Restore", "|", "Settings", "Logs", "|", "Help"}}),
    [](const ::testing::TestParamInfo<HideCase>& info) { return std::string(info.param.name); });

TEST(TabLayoutTest, GroupsCarryTheirImagesAndTheirEntriesWithTableIndexes) {
    const std::vector<Frame::LayoutGroup> groups = Frame::GroupsToBuild("");
    // An assertion rather than an expectation, because the lines below index up to groups[6].
    ASSERT_EQ(groups.size(), 7u);
    EXPECT_EQ(groups[0].image, 1);
    EXPECT_EQ(groups[1].image, 2);
    EXPECT_EQ(groups[2].image, 0);
    EXPECT_EQ(groups[3].image, 4);
    EXPECT_EQ(groups[6].image, 6);
    std::vector<std::string> backup;
    for (const Frame::LayoutEntry& entry : groups[0].entries) backup.push_back(entry.name);
    EXPECT_EQ(backup, (std::vector<std::string>{"Jobs", "|", "Files", "SaveTo", "JobSettings", "|", "Schedule",
                                                "JobStatus"}));
    ASSERT_EQ(groups[4].entries.size(), 3u);
    // The index counts through the whole table, not within the group: the third entry here has 27,
    // not 2.
    EXPECT_EQ(groups[4].entries[2].index, 27);  // the general log
    EXPECT_TRUE(groups[2].entries.empty());     // a blank tab holds nothing
}

TEST(TabLayoutTest, HidingMatchesWholeNamesOfTheList) {
    EXPECT_TRUE(Frame::IsHidden("Settings,Logs", "Logs"));
    EXPECT_TRUE(Frame::IsHidden("Log", "Log"));
    // A plain substring search would wrongly find "Log" inside "Logs".
    EXPECT_FALSE(Frame::IsHidden("Logs", "Log"));
    EXPECT_FALSE(Frame::IsHidden("", "Backup"));
    EXPECT_FALSE(Frame::IsHidden("Backup", "backup"));
}

TEST(TabLayoutTest, SpacersStandAfterThePagesBeforeThemHiddenOrNot) {
    const Frame::LayoutGroup backup = Frame::GroupsToBuild("")[0];
    // The expected places hold once each spacer has left its old one. Moving the first from 1 to 3
    // puts Jobs at 2; moving the other from 1 to 6 then gives Jobs 1, spacer 2, Files 3, SaveTo 4,
    // JobSettings 5.
    const Frame::LayoutGroup restore = Frame::GroupsToBuild("")[1];
    // After the indent tab and both spacers still at 1 and 2: Jobs | Files
    // SaveTo JobSettings | Schedule JobStatus.
    EXPECT_EQ(Frame::SpacerPositions(backup, "", 2), (std::vector<int>{3, 6}));
    // A hidden page moves the spacer after it one place left.
    EXPECT_EQ(Frame::SpacerPositions(backup, "Files", 2), (std::vector<int>{3, 5}));
    // The last argument limits the result: with 1, only the first of the group's two places comes
    // back.
    EXPECT_EQ(Frame::SpacerPositions(backup, "", 1), (std::vector<int>{3}));
    EXPECT_EQ(Frame::SpacerPositions(restore, "", 2), (std::vector<int>{3, 5}));
    // Group 3 is Settings, which has no spacer entry, so the result is empty although two are
    // allowed.
    EXPECT_TRUE(Frame::SpacerPositions(Frame::GroupsToBuild("")[3], "", 2).empty());
}

}  // namespace
