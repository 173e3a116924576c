/*
 * Finds the path a source's walk starts from, and picks from the source's list of left-out entries
 * those at or below such a path.
 */
#include "LeftOutEntries.h"

#include "IO/MPathString.h"

#include <string>
#include <string_view>

Core::MString WalkRoot(Core::IFileSystem& source) {
    const Core::MString name = source.GetName();
    if (name.Length() == 0) return Core::MString(source.GetPath());
    return Core::MString(source.GetPath().Folder() + name);
}

std::vector<Core::MString> TakeLeftOutBelow(Core::IFileSystem& source, const Core::MString& root) {
    std::vector<Core::MString> found;
    const std::string lines(source.Command(Core::MString(Core::kTakeLeftOutCommand), Core::MString("")).view());
    if (lines.empty()) return found;
    std::string top(root.view());
    while (top.size() > 1 && top.back() == '/') top.pop_back();
    for (size_t from = 0; from < lines.size();) {
        size_t end = lines.find('\0', from);
        if (end == std::string::npos) end = lines.size();
        const std::string_view line(lines.data() + from, end - from);
        from = end + 1;
        // The path starts after the first ": ", so it may hold another one itself; a line without
        // any is skipped.
        const size_t colon = line.find(": ");
        if (colon == std::string_view::npos) continue;
        const std::string_view path = line.substr(colon + 2);
        // Compares whole components: "/a" takes "/a" and "/a/b" but not "/ab". Trailing slashes
        // were cut above, so "/a/" works alike.
        const bool below = top == "/" || path == top || (path.starts_with(top) && path.size() > top.size() && path[top.size()] == '/');
        if (below) found.emplace_back(std::string(line));
    }
    return found;
}
