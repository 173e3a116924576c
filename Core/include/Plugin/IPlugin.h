// The plug-in protocol: what a plug-in library hands to the plug-in handler.
//
// Every plug-in library exports one function, CreatePluginFunc, with C
// linkage. The handler calls it once, right after loading the library, with
// the address of a null IPlugin pointer; the function stores a new factory
// object there (allocated like every IObject, on the core block allocator) or
// leaves the pointer null when it has nothing to offer. The handler then owns
// the factory through a handle and keeps the library loaded while it does.
//
// Most plug-ins implement IPlugin with the template of "Plugin/MPlugin.h":
//
//     extern "C" void CreatePluginFunc(Core::IPlugin** plugin) {
//         *plugin = new Core::MPlugin<Core::IFileSystem, MFileSystemNative, 69956103>("file");
//     }
#pragma once

#include "Object/IObject.h"
#include "String/MString.h"

namespace Core {

// A plug-in's factory. Its object name is the key under which callers find
// it: a page name, a URL scheme or "linkcat".
//
// Virtual operations, in slot order: the destructor, GetValue, SetValue,
// Create, GetInterfaceName, GetImplementationName. The order is a contract
// between separately built libraries.
//
// The factory's code lies in its library: every handle to it, and every
// object that Create made, must be gone before the handler unloads the
// library (IPluginHandler::Unload or Close).
class IPlugin : public IObject {
public:
    ~IPlugin() override;

    // A new object of the implementation class, as a pointer to the interface
    // type that GetInterfaceName names (cast it back to exactly that type). The
    // caller takes it over: an IObject goes into an MReference at once. Every
    // call makes a new object.
    virtual void* Create() = 0;

    // The interface type that Create serves, qualified by its namespaces as
    // declared and without other decoration ("Core::IFileSystem",
    // "Forms::TForm"); callers compare it literally.
    virtual MString GetInterfaceName() = 0;

    // The implementation class, spelt the same way.
    virtual MString GetImplementationName() = 0;
};

// The type of the export; the handler looks it up as "CreatePluginFunc".
using CreatePluginFunction = void (*)(IPlugin** plugin);

}  // namespace Core

// The one export of a plug-in library. It runs on the thread that loads the
// library, while the handler holds its lock. A failure that leaves it makes
// the load fail with "Error in plugin: " and the library's path.
extern "C" void CreatePluginFunc(Core::IPlugin** plugin);
