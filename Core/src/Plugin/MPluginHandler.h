// The plug-in handler of baselib; reach it through Core::GetPluginHandler
// ("Plugin/IPluginHandler.h").
#pragma once

#include "Container/IList.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "Plugin/IPlugin.h"
#include "Plugin/IPluginHandler.h"
#include "String/MString.h"

#include <set>

namespace Core {

class PluginLibraryGuard;

// Named "PluginHandler". Keeps two parallel lists in load order: entry i of
// the factory list ("PluginHandler/plugins") came from the library of entry i
// of the library list ("PluginHandler/dlls"). Every change adds or removes
// the same index in both, and a factory's handle always goes before its
// library is unloaded. Load, GetPlugins, Unload and Close hold the lock on
// the handler's object id for their whole run.
class MPluginHandler : public IPluginHandler {
public:
    // One loaded library, named by its path exactly as Load built it.
    class Module : public IObject {
    public:
        // Takes over library, a handle from dlopen.
        Module(const MString& path, void* library);
        // Unloads the library if Free has not.
        ~Module() override;
        // Unloads the library; a second call does nothing.
        void Free();

    private:
        void* library_;
    };

    MPluginHandler();
    // Closes, then releases both lists; never raises (a failure is logged).
    ~MPluginHandler() override;

    void Load(const MString& path) override;
    MReference<IConstList<MReference<IPlugin>>> GetPlugins() override;
    // Raises "Null plugin" (no location marks, no log line) when an entry it
    // meets is empty, having removed nothing.
    void Unload(const MString& name) override;
    // Raises "Null plugin" like Unload and stops there; the pairs released
    // before stay released.
    void Close() override;

private:
    // Loads one library that is not recorded yet and records its factory;
    // raises the load failures, leaving the library unloaded.
    void LoadLibrary(const MString& path);
    // Appends the factory and its library to both lists, or to neither.
    void Record(IPlugin* factory, const MString& path, PluginLibraryGuard& library);

    MReference<IList<MReference<IPlugin>>> plugins;
    MReference<IList<MReference<Module>>> dlls;
    // The libraries that failed to load since the last Close, by path as
    // Load built it: each is named once, not at every Load.
    std::set<MString> failed_;
};

}  // namespace Core
