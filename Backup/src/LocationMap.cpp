#include "LocationMap.h"

#include <algorithm>
#include <utility>

namespace {

// Whether path is folder itself or lies below it, by whole components.
bool AtOrBelow(std::string_view path, std::string_view folder) {
    if (folder == "/") return path.starts_with('/');
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// The source a line names. Name and value are the same path, so a path that
// holds "=" itself is still found whole: "/a=b=/a=b" names "/a=b".
std::string_view SourceOf(std::string_view line) {
    const size_t half = line.size() / 2;
    if (line.size() % 2 == 1 && line[half] == '=' && line.substr(0, half) == line.substr(half + 1)) return line.substr(0, half);
    return line.substr(0, std::min(line.find('='), line.size()));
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
        const std::string_view source = SourceOf(line);
        if (source.empty()) continue;
        if (AtOrBelow(original, source) || AtOrBelow(source, original)) return true;
    }
    return false;
}

std::string_view LocationMap::SourceHolding(std::string_view original) const {
    std::string_view holding;
    for (const std::string& line : lines_.Lines()) {
        const std::string_view source = SourceOf(line);
        if (!source.empty() && AtOrBelow(original, source) && source.size() > holding.size()) holding = source;
    }
    return holding;
}
