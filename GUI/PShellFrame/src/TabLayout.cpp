/*
 * Holds the table of tab groups and turns it into what the window has to build. GroupsToBuild
 * walks the table once and returns the groups that remain after hiding; SpacerPositions then takes
 * one of those groups and works out its spacer tabs. Both must get the same hideTabs text, which
 * IsHidden compares with group and page names alike.
 */
#include "TabLayout.h"

#include <charconv>

namespace Frame {

// Must hold exactly kLayoutSize texts: a missing one would be a null pointer, which the walk in
// GroupsToBuild would dereference. Inserting an entry shifts the index of those after it.
const std::array<const char*, kLayoutSize> kTabLayout = {
    "Backup,1",   "Jobs",        "|",          "Files",           "SaveTo",     "JobSettings", "|",
    "Schedule",   "JobStatus",   "",           "Restore,2",       "RestoreFrom", "|",        "Files",
    "RestoreTo",  "|",           "JobStatus",  "",                "|",          "",          "Settings,4",
    "GeneralSettings", "UISettings", "",       "Logs,5",          "Log",        "Log",       "Log",
    "",           "|",           "",           "Help,6",          "Help",       "Help",      "",
    "",           "",            "",           "",                "",           "",          "",
};

// Commas around both texts force whole-name matches: "Log" is found in ",Jobs,Log," but not in
// ",Logs,". Blanks are not trimmed, so "Jobs, Log" does not hide Log.
bool IsHidden(std::string_view hideTabs, std::string_view name) {
    std::string hide(",");
    hide.append(hideTabs).append(",");
    std::string item(",");
    item.append(name).append(",");
    return hide.find(item) != std::string::npos;
}

namespace {

int ImageOf(std::string_view head) {
    const auto comma = head.find(',');
    if (comma == std::string_view::npos) return 0;
    const std::string_view digits = head.substr(comma + 1);
    int image = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), image);
    // The number must fill the whole rest of the head: "Backup,1" gives 1, while "Backup,1a" would
    // give 0.
    return error == std::errc() && end == digits.data() + digits.size() ? image : 0;
}

}  // namespace

std::vector<LayoutGroup> GroupsToBuild(std::string_view hideTabs) {
    std::vector<LayoutGroup> groups;
    std::string previous;
    int index = 0;
    while (index < kLayoutSize && *kTabLayout[index] != '\0') {
        const std::string head = kTabLayout[index];
        const std::string name = head.substr(0, head.find(','));
        // Hiding goes by the name ("Settings"), the repeat test by the full head ("Settings,4").
        // With Settings and Logs both hidden, the two "|" groups around them meet and the second
        // is dropped.
        const bool skipped = IsHidden(hideTabs, name) || head == previous;
        LayoutGroup group{head, name, ImageOf(head), {}};
        // Runs for skipped groups too, since index has to pass their entries to reach the next
        // head.
        for (++index; index < kLayoutSize && *kTabLayout[index] != '\0'; ++index)
            group.entries.push_back({kTabLayout[index], index});
        ++index;  // past the empty text that ends the group
        if (skipped) continue;
        previous = head;
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<int> SpacerPositions(const LayoutGroup& group, std::string_view hideTabs, int available) {
    int spacers = 0;
    for (const LayoutEntry& entry : group.entries) spacers += entry.name == kSpacerEntry;
    std::vector<int> positions;
    int shown = 0;
    for (const LayoutEntry& entry : group.entries) {
        if (entry.name == kSpacerEntry && static_cast<int>(positions.size()) < available) {
            // Hidden pages do not add to shown, so each one hidden ahead of a spacer moves it one
            // place to the left.
            positions.push_back(shown + spacers);
        } else if (!IsHidden(hideTabs, entry.name)) {
            ++shown;
        }
    }
    return positions;
}

}  // namespace Frame
