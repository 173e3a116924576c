// What the test plug-ins and the tests of the plug-in handler share.
//
// A traced test plug-in appends one line to the file named by the environment
// variable CW_TEST_PLUGIN_TRACE (when it is set) at each of these moments:
// "destroy object <name>" when an object its factory made is destroyed,
// "release <name>" when its factory is destroyed and "unload <name>" when its
// library is unloaded.
#pragma once

#include "Object/IObject.h"
#include "String/MString.h"

namespace CoreTest {

inline constexpr const char* kPluginTraceVariable = "CW_TEST_PLUGIN_TRACE";

// The objects that the traced test plug-ins make.
class IProbe : public Core::IObject {
public:
    // The name of the plug-in whose factory made the object.
    virtual Core::MString Origin() = 0;
};

}  // namespace CoreTest
