// A plug-in that has no factory to offer: it leaves the pointer null.
#include "Plugin/IPlugin.h"

extern "C" void CreatePluginFunc(Core::IPlugin** /*plugin*/) {}
