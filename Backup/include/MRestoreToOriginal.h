// "Original Location": every entry goes back to where it was backed up from.
// A backup wrote source path X below its target folder (the target's T with
// X joined); the inverse is "/" followed by the entry's path below the
// backup's root (the path alone for a registry key, shortcut or mail item,
// which has no root), written only where the location map admits it.
#pragma once

#include "IRestoreToStrategy.h"
#include "LocationMap.h"

class MRestoreToOriginal : public IRestoreToStrategy {
public:
    // The map is the restore's, not owned: it outlives the strategy.
    explicit MRestoreToOriginal(const LocationMap* locationMap) : locationMap_(locationMap) {}

    // S itself, as the source names it.
    Core::MPathString GetTargetFolder(const Core::MPathString& target, const Core::MPathString& source) override;

    // "/" + (S joined with name) below the backup's root. Raises "Name leads
    // out of the target folder: " for a ".." component, "Name holds a NUL
    // byte: " for a name the system would cut short, "Not below the
    // backup's root: " for a path outside it, and "Not a backed-up location: "
    // for a path that is neither at or below a recorded source nor a folder
    // on the way to one. T plays no part.
    Core::MPathString GetTargetPath(const Core::MPathString& target, const Core::MPathString& source,
                                    const Core::MString& name) override;

    // The folder below which a write to the original path follows no
    // symbolic link: the parent of the backed-up location that holds it, or
    // the first folder above it that others than root and this user can
    // change (GuardedFolders.h), so that the location itself, and every
    // folder and file below it, is entered as the backup found it and never
    // through a link put there since. Empty for a folder on the way to the
    // locations, which is reached as the system reaches it.
    Core::MString WriteRoot(const Core::MString& original) const;

private:
    const LocationMap* locationMap_;
};
