// The process-wide loader of plug-in libraries.
//
// It finds plug-in libraries in a folder of the program or by a file pattern,
// loads each library it has not loaded yet, asks it for its factory
// (CreatePluginFunc, "Plugin/IPlugin.h") and keeps factory and library
// together until Unload or Close. Callers find factories by object name in
// the list that GetPlugins returns:
//
//     MReference<IPluginHandler> handler = IPluginHandler::GetInstance();
//     handler->Load("UI/");
//     MReference<IPlugin> tabs = handler->GetPlugins()->Get(MString("Tabs"));
#pragma once

#include "Container/IList.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "Plugin/IPlugin.h"
#include "String/MString.h"

namespace Core {

// Virtual operations, in slot order: the destructor, GetValue, SetValue,
// Load, GetPlugins, Unload, Close.
class IPluginHandler : public IObject {
public:
    IPluginHandler();
    ~IPluginHandler() override;

    // The one handler of the process; the same as Core::GetPluginHandler.
    static MReference<IPluginHandler> GetInstance();

    // Loads the plug-in libraries that path names and records their factories,
    // in the order of their file names (byte order).
    //
    // path uses "/" or "\" as separators. A path that does not begin with a
    // separator is relative to the program folder (Core::GetAppPath). When
    // its last component holds ".so" it is a file pattern ("*" and "?" as
    // wildcards); otherwise it is a folder, whose files "P*.so" are loaded.
    // A library is recorded under the folder part of the text as given
    // (separators turned into "/") followed by its file name, so "UI/" gives
    // "<program folder>/UI//PTabs.so" and "UI" gives ".../UI/PTabs.so"; a
    // library whose recorded path is already known is skipped.
    //
    // A missing folder or a pattern that matches nothing loads nothing. A
    // library that fails ("Unable to load ", "Unable to find CreatePluginFunc
    // in ", "Error in plugin: " and the path) is unloaded again and not
    // recorded, and the others are still loaded: one broken file keeps no
    // other plug-in from serving. After the last library the call raises the
    // first failure; each further one is logged to errors.log. A failed
    // library is named once: later calls pass it over in silence until Close.
    // Holds the handler's lock while the libraries initialise and their
    // CreatePluginFunc runs.
    virtual void Load(const MString& path) = 0;

    // The handler's own list of factories in load order, not a copy: later
    // loads and releases show in it.
    virtual MReference<IConstList<MReference<IPlugin>>> GetPlugins() = 0;

    // Releases the first factory (in load order) named exactly name, then
    // unloads its library; nothing happens when no factory has that name.
    virtual void Unload(const MString& name) = 0;

    // Releases every factory, last loaded first, each just before its library
    // is unloaded. The handler stays usable: a later Load loads again.
    virtual void Close() = 0;
};

// The one handler of the process, created on the first call. It is never
// destroyed: at the end of the process nothing is unloaded (objects made by
// plug-ins may still be held by other static objects then).
MReference<IPluginHandler> GetPluginHandler();

// Close of the one handler (created first if there is none).
void ClosePluginHandler();

inline MReference<IPluginHandler> IPluginHandler::GetInstance() { return GetPluginHandler(); }

}  // namespace Core
