// The export of File/PShortcutIndex.so: the factory of the link catalogues,
// named "linkcat".
#include "MLinkCatalogue.h"

#include "Plugin/MPlugin.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<Core::ICatalog, MLinkCatalogue, 40938716>("linkcat");
}
