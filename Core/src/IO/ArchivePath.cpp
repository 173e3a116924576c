#include "IO/ArchivePath.h"

#include <string_view>

namespace Core {

std::optional<ArchivePath> SplitArchivePath(const MPathString& path) {
    const std::string_view text = path.view();
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // i is where ".cw" starts; the extension's third letter follows, then the
    // end of the name.
    for (size_t i = 1; i + 4 <= text.size(); ++i) {
        if (text[i] != '.' || lower(text[i + 1]) != 'c' || lower(text[i + 2]) != 'w') continue;
        if (text[i - 1] == '/' || text[i + 3] == '/') continue;
        const size_t end = i + 4;
        if (end != text.size() && text[end] != '/') continue;
        std::string_view inner = text.substr(end);
        while (!inner.empty() && inner.front() == '/') inner.remove_prefix(1);
        return ArchivePath{MPathString(MString(text.substr(0, end))),
                           MPathString(MString(inner))};
    }
    return std::nullopt;
}

}  // namespace Core
