/*
 * Asks the file-system handler for the URL's file system, with the call wrapped in Core::Guarded.
 */
#include "OpenFileSystem.h"

#include "IO/IFileSystemHandler.h"
#include "Object/Exception.h"

namespace Cwfs {

Core::MReference<Core::IFileSystem> OpenFileSystem(const Core::MURLString& url) {
    return Core::Guarded(30571846, [&] { return Core::GetFileSystemHandler()->GetFileSystem(url); });
}

}  // namespace Cwfs
