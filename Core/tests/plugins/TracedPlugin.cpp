// A working plug-in named TEST_PLUGIN_NAME that traces the life of its
// factory, of its objects and of its library (see TracedPluginApi.h). Built
// with TEST_PLUGIN_SLOW_RELEASE, its factory takes a millisecond to destroy.
#include "Plugin/MPlugin.h"
#include "TracedPluginApi.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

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

class TracedProbe : public CoreTest::ITracedProbe {
public:
    ~TracedProbe() override { Trace("destroy object"); }
    Core::MString Origin() override { return TEST_PLUGIN_NAME; }
};

class Factory : public Core::MPlugin<CoreTest::ITracedProbe, TracedProbe, 19773884> {
public:
    Factory() : MPlugin(TEST_PLUGIN_NAME) {}
    ~Factory() override {
#ifdef TEST_PLUGIN_SLOW_RELEASE
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
        Trace("release");
    }
};

}  // namespace TestPlugins

extern "C" void CreatePluginFunc(Core::IPlugin** plugin) { *plugin = new TestPlugins::Factory; }
