// Paths that reach into an archive file: the archive file's own path (whose
// last name has an extension ".cw" plus one more character, as ".cwa" or the
// job archives' ".cwj"), then the folder inside the archive.
#pragma once

#include "IO/MPathString.h"

#include <optional>

namespace Core {

struct ArchivePath {
    MPathString archive;  // "/tmp/Daily.cwa"
    MPathString inner;    // "docs/report" (no leading separator)
};

// Splits path at the first component whose extension is ".cw" and one more
// character (case ignored): the marker must end a file name, so
// "/my.cwfiles/x.cwa" names the archive "/my.cwfiles/x.cwa". None when no
// component has such an extension.
std::optional<ArchivePath> SplitArchivePath(const MPathString& path);

}  // namespace Core
