// The fixed layout of the main window: which tab groups it shows, which
// pages each group docks, and where the spacer tabs of a group stand. Pure
// functions over the table, so that the window's start-up step only builds
// what they answer.
//
// The table is 42 texts. A group runs from its head ("Backup,1": the group
// name and the image of its tab) to the next empty text; inside it page
// names in tab order and "|" for a spacer tab. A head without a comma is a
// group of that whole name ("|": a blank tab between group tabs). An empty
// text where a head is expected ends the table.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Frame {

inline constexpr int kLayoutSize = 42;
extern const std::array<const char*, kLayoutSize> kTabLayout;

inline constexpr char kSpacerEntry[] = "|";

// One entry inside a group: a page name or "|", with its index in the table
// (page containers are named after it).
struct LayoutEntry {
    std::string name;
    int index = 0;
};

struct LayoutGroup {
    std::string head;   // the head entry as the table holds it
    std::string name;   // the head before its first comma
    int image = 0;      // the number after the first comma; 0 without one
    std::vector<LayoutEntry> entries;
};

// Whether hideTabs (the setting "config/gui/hide_tabs", a comma-separated
// list) names name exactly.
bool IsHidden(std::string_view hideTabs, std::string_view name);

// The groups the main window builds, in order: a group named in hideTabs is
// left out, and so is one whose head equals the head of the group built last
// (a blank tab never directly follows another).
std::vector<LayoutGroup> GroupsToBuild(std::string_view hideTabs);

// Where the spacer tabs of group stand in its window's tab bar, one per "|"
// entry while the window has a spacer tab for it (available of them): each
// directly after the tabs of the entries before it that hideTabs does not
// hide, whether their pages were found or not, counted after the indent tab.
std::vector<int> SpacerPositions(const LayoutGroup& group, std::string_view hideTabs, int available);

}  // namespace Frame
