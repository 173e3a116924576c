// The root of a backup from the name it is given: by the user on the restore
// page, on the program's command line, or in a restore job's "From". Every
// reader of a backup's own files (the location map and the continuation data
// in its reserved folder) opens them at this root, whatever part of the
// backup a job selects.
#pragma once

#include "IO/MPathString.h"
#include "IO/MURLString.h"
#include "String/MString.h"

#include <optional>

namespace Core {

// The URL of the root of the backup that name names:
//  - an archive file is the root of that archive: "cwa://" (or "zip://")
//    followed by the archive file's path. The archive may be named by its
//    plain path ("/b/Daily.cwa"), its "file://" URL, a "cwa://" URL (also one
//    that reaches inside it, "cwa:///b/Daily.cwa/docs") or the archive file
//    system on a local URL ("cwa://file:///b/Daily.cwa"). A "cwa://" name
//    keeps its scheme as written; otherwise the scheme is the extension in
//    lower case, whatever case the name has ("/b/Daily.CWA" gives
//    "cwa:///b/Daily.CWA"). A local name is an archive when one of its
//    components ends in ".cwa" or its last one in ".zip" (case ignored).
//  - any other name is a folder, and its URL is the name as given ("/media/DISC",
//    "file:///backups/daily").
// None when name cannot name a backup: it is blank, or it is a "cwa://" URL
// whose path holds no archive file.
std::optional<MString> BackupRootUrl(const MString& name);

// The URL of the file that an archive's path names, as an archive file
// system is opened on it. A path keeps no scheme, so an archive on a disc
// ("cwa://cdw://sr0:/Daily.cwa") arrives as "sr0:/Daily.cwa": a path whose
// first name is a drive (two characters or more and a ":"; no local path
// begins so) lies on the disc file system ("cdw://sr0:/Daily.cwa"). Any
// other path is a local file's ("file://" + path).
MURLString ArchiveFileUrl(const MPathString& archivePath);

}  // namespace Core
