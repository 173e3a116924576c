/*
 * Keeps one shared plug-in handler, an MPluginHandler that the first GetPluginHandler call builds
 * under a mutex and later calls hand out again.
 */
#include "Plugin/IPluginHandler.h"

#include "MPluginHandler.h"

#include <mutex>

namespace Core {

IPluginHandler::IPluginHandler() = default;

IPluginHandler::~IPluginHandler() = default;

MReference<IPluginHandler> GetPluginHandler() {
    // Both never destroyed: see the header.
    static auto* const creating = new std::mutex;
    static auto* const instance = new MReference<IPluginHandler>;
    std::lock_guard lock(*creating);
    // If the constructor raises, the reference stays empty and the next call tries again.
    if (!instance->IsValid()) *instance = MReference<IPluginHandler>(new MPluginHandler);
    return *instance;
}

void ClosePluginHandler() { GetPluginHandler()->Close(); }

}  // namespace Core
