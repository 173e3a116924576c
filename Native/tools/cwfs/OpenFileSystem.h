// The one place where cwfs gets a file system for a URL: the file-system
// handler, which loads the plug-in that serves the URL's scheme.
#pragma once

#include "IO/IFileSystem.h"
#include "IO/MURLString.h"
#include "Object/MReference.h"

namespace Cwfs {

// The file system of the URL's scheme, opened on the URL's path as the
// file-system handler hands it out. Raises "Unknown url type: " for a scheme
// that no plug-in serves.
Core::MReference<Core::IFileSystem> OpenFileSystem(const Core::MURLString& url);

}  // namespace Cwfs
