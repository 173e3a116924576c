// The backed-up sources of a backup, as "loc_map.ini" records them: one line
// "p=p" per source (the same path on both sides), in the order of the
// sources, each source once. A restore to the original location writes only
// below (or along the way to) one of these paths.
#pragma once

#include "IO/MPathString.h"
#include "String/MString.h"
#include "String/StringList.h"

#include <string_view>

class LocationMap {
public:
    LocationMap() = default;
    // The map of lines read from a backup whose root folder is backupRoot:
    // the folder of the backup's file system that holds the reserved folder
    // ("" for an archive, whose paths begin at its root).
    LocationMap(Core::StringList lines, Core::MPathString backupRoot);

    // Adds the line "source=source" unless that source is already there.
    void Add(const Core::MString& source);

    const Core::StringList& Lines() const { return lines_; }
    const Core::MPathString& BackupRoot() const { return backupRoot_; }

    // Whether an original path may be written back: it equals or lies below
    // a recorded source, or is one of the folders above one. Exact names.
    bool Admits(std::string_view original) const;
    // The recorded source that original equals or lies below (the longest
    // when several do); empty when none does (a folder above them all).
    std::string_view SourceHolding(std::string_view original) const;

private:
    Core::StringList lines_;
    Core::MPathString backupRoot_{""};
};
