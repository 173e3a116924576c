#include "IO/BackupUrl.h"

#include "IO/ArchivePath.h"
#include "IO/MURLString.h"

#include <string>
#include <string_view>

namespace Core {

namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? char(tail[i] - 'A' + 'a') : tail[i];
        if (c != ending[i]) return false;
    }
    return true;
}

MString Joined(const MString& scheme, const MPathString& path) { return scheme + MString("://") + MString(path); }

}  // namespace

std::optional<MString> BackupRootUrl(const MString& name) {
    if (name.Trim().Length() == 0) return std::nullopt;
    const MURLString url(name);
    const MString scheme = url.GetType();
    const MPathString path = url.GetPath();
    const std::optional<ArchivePath> split = SplitArchivePath(path);
    if (scheme.LowerCase() == MString("cwa")) {
        if (!split) return std::nullopt;
        return Joined(scheme, split->archive);
    }
    if (scheme.LowerCase() != MString("file")) return name;
    if (split && EndsWithIgnoringCase(split->archive.view(), ".cwa")) return Joined(MString("cwa"), split->archive);
    if (EndsWithIgnoringCase(path.view(), ".zip")) return Joined(MString("zip"), path);
    return name;
}

}  // namespace Core
