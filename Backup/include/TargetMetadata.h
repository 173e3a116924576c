// The engine's two files in the reserved folder of every backup target:
// "info.ini", which part a volume is and where it continues a file cut off
// at the end of the part before, and "loc_map.ini", the backed-up sources.
// Each is the text of a list of "name=value" lines, each ending in CR LF,
// followed by one NUL byte; readers ignore everything after the first NUL.
//
// Both lie in the reserved folder (ReservedFolder.h) below the folder that
// the target's file system stands on: the location of a plain target, the
// root of an archive.
#pragma once

#include "LocationMap.h"

#include "IO/IFileSystem.h"
#include "IO/MPathString.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <cstdint>
#include <string_view>

// What "info.ini" says of a volume.
struct SplitInfo {
    int part = 1;                          // "split_part"
    bool last = false;                     // "split_last" 1: no part follows
    Core::MString continueFile{""};        // "continue_file", only for a part above 1
    int64_t continuePos = -1;              // "continue_pos", only for a part above 1
    Core::MString nextFile{""};            // "next_file", only for a part that is not the last
};

// Writes "info.ini" with mode "cwo": "split_part", "split_last=1" for the last
// part only, "continue_file" when it is not empty, "continue_pos" always, and
// last "next_file" when it is not empty: the file whose copy this part
// holds only the start of, the rest being in the part after it (named as
// "continue_file" names it there). Failures of the file system pass.
void WriteSplitInfo(const Core::MReference<Core::IFileSystem>& target, int part, const Core::MString& continueFile,
                    int64_t continuePos, bool last, const Core::MString& nextFile = Core::MString(""));
// What the text of an "info.ini" says: a missing or unreadable part number is
// 1, a missing position -1, a missing "split_last" 0; the continue values
// count only for a part above 1.
SplitInfo ParseSplitInfo(std::string_view text);
// Reads "info.ini" of a restore source (one read of at most 65,536 bytes); a
// source without the file says nothing. Raises the read's failure when the
// source holds the file but it cannot be read (a damaged archive block).
SplitInfo ReadSplitInfo(const Core::MReference<Core::IFileSystem>& source);

// Writes "loc_map.ini" with mode "cwo"; an empty map is the NUL byte alone.
void WriteLocationMap(const Core::MReference<Core::IFileSystem>& target, const LocationMap& map);
// The map of a "loc_map.ini" text for a backup whose root is backupRoot.
LocationMap ParseLocationMap(std::string_view text, const Core::MPathString& backupRoot);
// Reads "loc_map.ini" of a restore source (one read of at most 16,777,215
// bytes); the source's current folder is the backup's root. Failures of the
// file system pass.
LocationMap ReadLocationMap(const Core::MReference<Core::IFileSystem>& source);
// Whether the restore source holds "loc_map.ini", readable or not.
bool HoldsLocationMap(const Core::MReference<Core::IFileSystem>& source);
