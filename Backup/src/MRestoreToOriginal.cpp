/*
 * Turns an archive entry's path back into the place it was backed up from, ignoring the chosen
 * target folder. GetTargetPath strips the backup's root, restores the leading slash of local files
 * and checks the result against the location map. WriteRoot then gives the folder that writes to
 * that place are confined to.
 */
#include "MRestoreToOriginal.h"

#include "ArchiveName.h"
#include "GuardedFolders.h"
#include "OriginalPlace.h"

#include "Object/Exception.h"

#include <string>

Core::MPathString MRestoreToOriginal::GetTargetFolder(const Core::MPathString&, const Core::MPathString& source) {
    return Core::Guarded(23474216, [&] { return source; });
}

Core::MPathString MRestoreToOriginal::GetTargetPath(const Core::MPathString&, const Core::MPathString& source,
                                                    const Core::MString& name) {
    return Core::Guarded(23474216, [&] {
        const Core::MPathString entry = source + Core::MPathString(name);
        const Core::MPathString& root = locationMap_->BackupRoot();
        const std::string_view rootFolder = root.Folder().view();
        if (entry != root && !entry.view().starts_with(rootFolder))
            Core::Raise(30518846, "Not below the backup's root: " + std::string(entry.view()));
        const Core::MPathString below(entry == root ? Core::MString("") : entry.RelativeTo(root));
        // A local file's path lost its root in the archive; a registry key's,
        // shortcut's or mail item's never had one.
        const Core::MString inside = ArchiveName::Inside(below);
        // For example, "home/a.txt" becomes "/home/a.txt", while a path that IsOwnPlacePath
        // recognises is kept as it stands.
        const std::string original = std::string(IsOwnPlacePath(inside) ? "" : "/").append(inside.view());
        // Checked on the finished path, so an entry's name cannot lead to a place outside the
        // backed-up locations.
        if (!locationMap_->Admits(original)) Core::Raise(62077413, "Not a backed-up location: " + original);
        return Core::MPathString(Core::MString(std::string_view(original)));
    });
}

// The search starts at the parent of the backed-up source that holds the path; the result is empty
// when no source holds it.
Core::MString MRestoreToOriginal::WriteRoot(const Core::MString& original) const {
    const std::string_view source = locationMap_->SourceHolding(original.view());
    if (source.empty()) return Core::MString("");
    const Core::MPathString parent = Core::MPathString(Core::MString(source)).Parent();
    return Core::MString(std::string_view(FirstFolderOthersCanChange(std::string(parent.view()))));
}
