/*
 * Tells from a path's leading folder or registry key whether it belongs to mail, shortcuts or the
 * registry, and which file system scheme its original lives under.
 */
#include "OriginalPlace.h"

#include <string_view>

namespace {

constexpr std::string_view kRegistryKeys = "HKEY_";
constexpr std::string_view kShortcuts = "Shortcuts";
constexpr std::string_view kMailAgents = "Agents";
constexpr std::string_view kMail = "Agents/Microsoft Outlook";

// Whether path is folder or lies below it.
bool AtOrBelow(std::string_view path, std::string_view folder) {
    // The character after the folder must be a slash: "Shortcuts/a" matches "Shortcuts",
    // "Shortcuts2" does not.
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

bool IsOwnPlacePath(const Core::MString& path) {
    const std::string_view text = path.view();
    return text.starts_with(kRegistryKeys) || AtOrBelow(text, kShortcuts) || IsMailPath(path);
}

// "Agents" counts only by itself; another folder below it is not mail.
bool IsMailPath(const Core::MString& path) { return path.view() == kMailAgents || AtOrBelow(path.view(), kMail); }

const char* OriginalFileSystemOf(const Core::MString& path) {
    const std::string_view text = path.view();
    if (IsMailPath(path)) return "outlook://";
    if (AtOrBelow(text, kShortcuts)) return "link://";
    // Found anywhere in the path, so this test comes last: "Shortcuts/HKEY_x" stays a link.
    if (text.find(kRegistryKeys) != std::string_view::npos) return "registry://";
    return nullptr;
}
