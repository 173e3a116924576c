// The tests' way to the in-memory file system: the plug-in File/PMemFS.so,
// loaded once through the plug-in handler and kept loaded.
#pragma once

#include "IO/IFileSystem.h"
#include "Object/MReference.h"
#include "Plugin/IPluginHandler.h"
#include "String/MString.h"

#include <string>

namespace CoreTest {

// A new memfs object, not opened; the empty handle when the plug-in is missing.
inline Core::MReference<Core::IFileSystem> NewMemFS() {
    Core::MReference<Core::IPluginHandler> handler = Core::IPluginHandler::GetInstance();
    Core::MReference<Core::IPlugin> factory = handler->GetPlugins()->Get(Core::MString("memfs"));
    if (!factory.IsValid()) {
        handler->Load("File/PMemFS.so");
        factory = handler->GetPlugins()->Get(Core::MString("memfs"));
    }
    if (!factory.IsValid()) return {};
    return Core::MReference<Core::IFileSystem>(static_cast<Core::IFileSystem*>(factory->Create()));
}

// A number that a memfs object answers through GetValue.
inline int MemFSNumber(Core::IFileSystem& fs, const char* key) {
    return static_cast<int>(fs.GetValue(key).ToIntDef(-1));
}

// Empties the store that every memfs object shares.
inline void ResetMemFS() { NewMemFS()->Command("reset", ""); }

}  // namespace CoreTest
