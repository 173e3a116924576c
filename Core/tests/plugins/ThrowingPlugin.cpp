// A plug-in whose factory fails: with the framework's exception, or with a
// foreign one when TEST_PLUGIN_FOREIGN is defined.
#include "Object/Exception.h"
#include "Plugin/IPlugin.h"

#include <stdexcept>

extern "C" void CreatePluginFunc(Core::IPlugin** /*plugin*/) {
#ifdef TEST_PLUGIN_FOREIGN
    throw std::runtime_error("factory failed");
#else
    Core::Raise(30844192, "factory failed");
#endif
}
