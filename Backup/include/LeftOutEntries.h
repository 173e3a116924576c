// The entries that a backup's walk of a source did not take although they
// lie in the selected tree (links to folders, dangling links, what could not
// be read or named): each becomes a WARNING line of the run, so that nothing
// is left out of a backup in silence.
#pragma once

#include "IO/IFileSystem.h"
#include "String/MString.h"

#include <vector>

// The root of the walk of source as it stands when the walk is made for it:
// its folder, or the entry it stands on.
Core::MString WalkRoot(Core::IFileSystem& source);

// What the listings of source left out since it was last asked, as
// "<why>: <path>" with the path's bytes as they are (the log escapes them,
// the terminal shows them as "?"), of the entries at or below root only (a
// walk lists the folder above its root to find it).
std::vector<Core::MString> TakeLeftOutBelow(Core::IFileSystem& source, const Core::MString& root);
