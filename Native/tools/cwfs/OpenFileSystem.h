// The one place where cwfs gets a file system for a URL. Until the
// file-system handler exists, it loads File/PLocalFS.so through the plug-in
// handler itself; switching to the handler changes only this function.
#pragma once

#include "IO/IFileSystem.h"
#include "IO/MURLString.h"
#include "Object/MReference.h"

namespace Cwfs {

// The file system of the URL's scheme, opened on the URL's path as the
// file-system handler hands it out. Raises "Unknown url type: " for a scheme
// that no loaded plug-in serves.
Core::MReference<Core::IFileSystem> OpenFileSystem(const Core::MURLString& url);

}  // namespace Cwfs
