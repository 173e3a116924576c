// The dialog in which a person picks a folder from one of the offered trees:
// the target locations of "targets.xml" or the source locations of
// "sources.xml" in the program folder. The tree shows the tree file's groups
// and, below its locations, the real folders of their file systems (files
// are left out). For "targets.xml" alone the dialog can also make a folder
// "New Folder" below the chosen local folder.
//
// There is one dialog per tree file, made on first use and kept until the
// application ends, with its tree, its selection and its last answer. It
// needs the editor's icon source "shared/file_icons" (a "Null reference"
// failure without one). Main thread only.
#pragma once

#include "String/MString.h"

namespace UiCommon {

// Shows the dialog of treeFile modally under caption with its top-left
// corner at left, top (screen coordinates), opened at startPath (a native
// path or a URL; "\" counts as "/"), and returns the chosen folder: the
// native path for a local folder, else the URL. "" when the person cancels
// or closes it. width is not used.
Core::MString BrowseForTarget(const Core::MString& caption, const Core::MString& startPath, int left, int top,
                              int width, const Core::MString& treeFile);

}  // namespace UiCommon
