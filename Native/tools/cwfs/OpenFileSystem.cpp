#include "OpenFileSystem.h"

#include "IO/IFileSystemHandler.h"

namespace Cwfs {

Core::MReference<Core::IFileSystem> OpenFileSystem(const Core::MURLString& url) {
    return Core::IFileSystemHandler::GetInstance()->GetFileSystem(url);
}

}  // namespace Cwfs
