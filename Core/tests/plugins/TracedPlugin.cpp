// A working plug-in named TEST_PLUGIN_NAME that traces the life of its
// factory, of its objects and of its library (see TestPlugin.h).
#include "Plugin/MPlugin.h"
#include "TestPlugin.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace TestPlugins {

namespace {

void Trace(const char* event) {
    const char* file = std::getenv(CoreTest::kPluginTraceVariable);
    if (file == nullptr) return;
    std::ofstream(file, std::ios::app) << event << ' ' << TEST_PLUGIN_NAME << '\n';
}

// Runs its destructor when the library is unloaded.
struct UnloadTrace {
    ~UnloadTrace() { Trace("unload"); }
} unloadTrace;

}  // namespace

class Probe : public CoreTest::IProbe {
public:
    ~Probe() override { Trace("destroy object"); }
    Core::MString Origin() override { return TEST_PLUGIN_NAME; }
};

class Factory : public Core::MPlugin<CoreTest::IProbe, Probe, 19773884> {
public:
    Factory() : MPlugin(TEST_PLUGIN_NAME) {}
    ~Factory() override { Trace("release"); }
};

}  // namespace TestPlugins

extern "C" void CreatePluginFunc(Core::IPlugin** plugin) { *plugin = new TestPlugins::Factory; }
