/*
 * Works out target names, location and split-size verdicts and edited field text from plain
 * values, keeping no state between calls, so the functions can be called in any order.
 * NextTargetId is the one that builds on a sibling, asking TargetId for each candidate.
 * MountTableFile only names a table; BrowsedLocation takes entries already parsed from one.
 * Verdicts go back as return values, and showing a message is left to the caller.
 */
#include "TargetRules.h"

#include "IO/ByteSize.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace TargetPicker {

std::string TargetId(int number) {
    std::string id = std::to_string(number);
    if (id.size() < 3) id.insert(0, 3 - id.size(), '0');
    return id;
}

std::string NextTargetId(const std::vector<std::string>& names) {
    // With "001" and "003" present the search starts at 3, finds it taken and ends at "004".
    int number = static_cast<int>(names.size()) + 1;
    while (std::find(names.begin(), names.end(), TargetId(number)) != names.end()) ++number;
    return TargetId(number);
}

std::string TrimLocationEnd(std::string location) {
    constexpr std::string_view kRefused = "\\/*?\"<>|";
    while (location.size() > 1 && kRefused.find(location.back()) != std::string_view::npos) location.pop_back();
    return location;
}

bool SplitSizeTooSmall(const std::string& size) {
    if (size == "auto") return false;
    const int64_t bytes = Core::s2b(Core::MString(size.c_str()));
    // "5 MB" is 5242880 bytes and too small; "5300 KB" is 5427200 and passes.
    return bytes != 0 && bytes < kSplitFloor;
}

LocationVerdict CheckLocation(const std::string& location) {
    const size_t first = location.find_first_not_of(' ');
    const size_t last = location.find_last_not_of(' ');
    const std::string value = first == std::string::npos ? "" : location.substr(first, last - first + 1);
    const size_t scheme = value.find("cdw://");
    if (scheme != std::string::npos) {
        const std::string drive = value.substr(scheme + 6);
        const size_t colon = drive.find(':');
        const std::string after = colon == std::string::npos ? drive : drive.substr(colon + 1);
        if (!after.empty()) return LocationVerdict::FolderOnDisc;
    }
    return value.size() < 2 ? LocationVerdict::NoLocation : LocationVerdict::Passes;
}

Insertion InsertVariable(const std::string& text, int caret, int selectionStart, int selectionLength,
                         const std::string& variable, bool fileName) {
    const int length = static_cast<int>(text.size());
    int start = selectionLength > 0 ? selectionStart : caret;
    int count = std::max(selectionLength, 0);
    // Moving the caret drops the selection.
    if (start <= 1) {
        start = length;
        count = 0;
    }
    // For "Stamped.cwa" with the caret at 11, 8 < 11 holds, so the variable goes in at 7.
    if (fileName && length - 3 < start) {
        const size_t dot = text.find('.');
        if (dot != std::string::npos) {
            start = static_cast<int>(dot);
            count = 0;
        }
    }
    // Keeps both substr calls below in range; substr throws when its start lies past the end.
    start = std::clamp(start, 0, length);
    count = std::clamp(count, 0, length - start);
    if (variable.empty()) return {text, start};
    std::string result = text.substr(0, start) + variable + text.substr(start + count);
    const size_t drive = result.find(":%");
    // Holds only for a ":" at index 2 or less: "C:%DATE%" becomes "C:/%DATE%".
    if (drive != std::string::npos && drive + 2 <= 4) {
        result = result.substr(0, drive + 1) + "/" + result.substr(drive + 1);
        ++start;
    }
    return {result, count < 1 ? start + static_cast<int>(variable.size()) : start};
}

std::string BrowsedLocation(const std::string& folder, const std::vector<Core::Platform::MountEntry>& mounts,
                            const std::string& sysfsRoot) {
    const Core::Platform::MountEntry mount = Core::Platform::MountOf(folder, mounts);
    if (mount.mountPoint.empty() || Core::Platform::KindOf(mount, sysfsRoot) != Core::Platform::DriveKind::CD)
        return folder;
    const size_t slash = mount.source.find_last_of('/');
    const std::string device = slash == std::string::npos ? mount.source : mount.source.substr(slash + 1);
    return "cdw://" + device + ":";
}

std::string MountTableFile() {
    const char* table = std::getenv("CAIRNSTOW_MOUNT_TABLE");
    // A variable that is set but empty counts as unset.
    return table != nullptr && *table != '\0' ? table : "/proc/self/mountinfo";
}

}  // namespace TargetPicker
