/*
 * Finds the reserved folder's name as a whole path component at any depth.
 */
#include "ReservedFolder.h"

#include <string_view>

bool InReservedFolder(const Core::MPathString& path) {
    const std::string_view text = path.view();
    constexpr std::string_view name = kReservedFolder;
    // A hit inside a longer name does not end the search; a later component may still match.
    for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        const bool startsComponent = at == 0 || text[at - 1] == '/';
        const size_t end = at + name.size();
        if (startsComponent && (end == text.size() || text[end] == '/')) return true;
    }
    return false;
}
