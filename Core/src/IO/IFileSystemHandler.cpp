/*
 * Makes the process-wide file-system handler on first request and hands out further handles to it.
 */
#include "IO/IFileSystemHandler.h"

#include "MFileSystemHandler.h"
#include "Plugin/IPluginHandler.h"

#include <mutex>

namespace Core {

IFileSystemHandler::IFileSystemHandler() = default;

IFileSystemHandler::~IFileSystemHandler() = default;

MReference<IFileSystemHandler> GetFileSystemHandler() {
    // Both never destroyed: see the header.
    static auto* const creating = new std::mutex;
    static auto* const instance = new MReference<IFileSystemHandler>;
    std::lock_guard lock(*creating);
    // Runs under a mutex that is not re-entrant, so making the handler must not call
    // GetFileSystemHandler again. The empty registry handle makes the handler look up the
    // process's registry at each setting read.
    if (!instance->IsValid()) *instance = MReference<IFileSystemHandler>(new MFileSystemHandler("File", GetPluginHandler(), MReference<IObjectRegistry>()));
    return *instance;
}

void CloseFileSystemHandler() { GetFileSystemHandler()->Close(); }

}  // namespace Core
