#include "LocationMap.h"

#include <utility>

namespace {

// Whether path is folder itself or lies below it, by whole components.
bool AtOrBelow(std::string_view path, std::string_view folder) {
    if (folder == "/") return path.starts_with('/');
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

LocationMap::LocationMap(Core::StringList lines, Core::MPathString backupRoot)
    : lines_(std::move(lines)), backupRoot_(std::move(backupRoot)) {}

void LocationMap::Add(const Core::MString& source) {
    const std::string text(source.view());
    for (const std::string& line : lines_.Lines())
        if (line == text + "=" + text) return;
    lines_.Add(text + "=" + text);
}

bool LocationMap::Admits(std::string_view original) const {
    for (const std::string& line : lines_.Lines()) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        const std::string_view source = std::string_view(line).substr(0, equals);
        if (AtOrBelow(original, source) || AtOrBelow(source, original)) return true;
    }
    return false;
}
