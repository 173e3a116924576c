#include "OpenFileSystem.h"

#include "Object/Exception.h"
#include "Plugin/IPluginHandler.h"

namespace Cwfs {

Core::MReference<Core::IFileSystem> OpenFileSystem(const Core::MURLString& url) {
    return Core::Guarded(30571846, [&] {
        const Core::MString scheme = url.GetType().LowerCase();
        Core::MReference<Core::IPluginHandler> handler = Core::IPluginHandler::GetInstance();
        handler->Load(Core::MString("File/PLocalFS.so"));
        const Core::MReference<Core::IPlugin> plugin = handler->GetPlugins()->Get(scheme);
        if (!plugin.IsValid() || plugin->GetInterfaceName() != Core::MString("Core::IFileSystem"))
            Core::Raise(62809153, "Unknown url type: " + std::string(scheme.view()));
        Core::MReference<Core::IFileSystem> fileSystem(static_cast<Core::IFileSystem*>(plugin->Create()));
        fileSystem->Open(url.GetPath(), Core::MString(""));
        return fileSystem;
    });
}

}  // namespace Cwfs
