// Source-side names as a restore may use them below its target folder.
#pragma once

#include "IO/MPathString.h"
#include "String/MString.h"

namespace ArchiveName {

// The source folder without leading separators, its first component without
// the colon when it is a whole drive component ("C:/Data" gives "C/Data",
// "a:b/c" stays). A ".." component raises "83164520,Name leads out of the
// target folder: ".
Core::MPathString Folder(const Core::MPathString& source);

// An entry name under the same rules, without the drive colon rule.
Core::MString Entry(const Core::MString& name);

}  // namespace ArchiveName
