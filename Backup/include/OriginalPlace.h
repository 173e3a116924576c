// The places a backup reads besides local folders: registry keys, shortcuts
// and mail items come from file systems of their own, whose paths have no
// root folder, so an archive names them "HKEY_…", "Shortcuts/…" and
// "Agents/Microsoft Outlook/…". A restore to the original location writes
// each back through its own file system.
#pragma once

#include "String/MString.h"

// Whether path is one of those places or lies below it ("Agents" and
// "Shortcuts" themselves included), rather than naming a local file below
// the root.
bool IsOwnPlacePath(const Core::MString& path);

// Whether path names the mail folders' place, a mail folder or item.
bool IsMailPath(const Core::MString& path);

// The URL of the file system that takes back an entry restored to its
// original location at path ("registry://" for a path holding "HKEY_",
// "link://", "outlook://"; a later rule wins), or nullptr for a local path.
const char* OriginalFileSystemOf(const Core::MString& path);
