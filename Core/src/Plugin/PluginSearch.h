// Where the plug-in handler looks for libraries: the path rules of Load and
// the search of a folder for the file names that a pattern matches.
#pragma once

#include "String/MString.h"

#include <vector>

namespace Core {

// What one Load argument asks for.
struct PluginSearch {
    // The absolute file pattern, "*" and "?" as wildcards in its last component.
    MString pattern;
    // The text up to and including the pattern's last "/"; found file names
    // are appended to it to make the library paths.
    MString folder;
};

// Turns every "\" of path into "/", puts the program folder in front of a
// path that does not begin with "/", and takes the result as the pattern when
// its last component holds ".so" (case-sensitive), else as a folder whose
// files "P*.so" are wanted. Nothing is touched on disk.
PluginSearch PluginSearchFor(const MString& path);

// The folder part followed by the name of every entry of the pattern's folder
// that the pattern's last component matches exactly (case-sensitive), in byte
// order of the names. A folder that is missing or cannot be read gives none.
std::vector<MString> FindPluginLibraries(const PluginSearch& search);

}  // namespace Core
