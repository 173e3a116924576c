// Source-side names as a restore may use them below its target folder.
#pragma once

#include "IO/MPathString.h"
#include "String/MString.h"

namespace ArchiveName {

// path without leading separators. A ".." component raises "83164520,Name
// leads out of the target folder: "; a NUL byte, which would end the name
// early where the system opens it, raises "40617726,Name holds a NUL byte: ".
Core::MString Inside(const Core::MPathString& path);

// The source folder without leading separators, its first component without
// the colon when it is a whole drive component ("C:/Data" gives "C/Data",
// "a:b/c" stays), under the rules of Inside.
Core::MPathString Folder(const Core::MPathString& source);

// An entry name under the same rules, without the drive colon rule. A name
// that names nothing below the folder ("", "/", ".") raises "57301764,Entry
// without a name: ", since the folder itself would be written in its place.
Core::MString Entry(const Core::MString& name);

}  // namespace ArchiveName
