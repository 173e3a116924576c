/*
 * Turns the names a user gives for backups into URLs. BackupRootUrl splits a name into scheme and
 * path, cuts it at the first archive component and picks the scheme from the extension;
 * ArchiveFileUrl goes the other way, from an archive's path to the URL of the file that holds it.
 */
#include "IO/BackupUrl.h"

#include "IO/ArchivePath.h"
#include "IO/MURLString.h"

#include <string_view>

namespace Core {

namespace {

// Whether path ends in extension (lower case), whatever case path has.
bool HasExtension(const MPathString& path, std::string_view extension) {
    return MString(path).LowerCase().view().ends_with(extension);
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
    if (split && HasExtension(split->archive, ".cwa")) return Joined(MString("cwa"), split->archive);
    if (HasExtension(path, ".zip")) return Joined(MString("zip"), path);
    return name;
}

MURLString ArchiveFileUrl(const MPathString& archivePath) {
    const std::string_view path = archivePath.view();
    const size_t colon = path.find(':');
    // At least two characters must precede the colon, so hd0:/x.cwa gets the cdw scheme while
    // c:/x.cwa stays as it is.
    const bool onDisc = colon != std::string_view::npos && colon >= 2 && path.substr(0, colon).find('/') == std::string_view::npos &&
                        (colon + 1 == path.size() || path[colon + 1] == '/');
    return onDisc ? MURLString(MString("cdw://") + MString(archivePath)) : MURLString(MString(archivePath));
}

}  // namespace Core
