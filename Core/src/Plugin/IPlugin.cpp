#include "Plugin/IPlugin.h"

namespace Core {

// Out of line, so that the type information of IPlugin lives once, in baselib,
// for every library that casts to it.
IPlugin::~IPlugin() = default;

}  // namespace Core
