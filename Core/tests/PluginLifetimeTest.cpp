// Objects made in one library and destroyed from another.
#include "ObjectPluginApi.h"

#include "Object/MReference.h"
#include "ObjectTestSupport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

using namespace Core;
using CoreTest::IProbe;
using CoreTest::Table;

namespace {

// The test plug-in, loaded once by absolute path. It stays loaded: objects of
// its class must not outlive its code.
class ObjectPlugin {
public:
    // The first call loads the library. The object is never deleted and nothing calls dlclose, so
    // the code stays mapped even while statics are being destroyed.
    static ObjectPlugin& Get() {
        static auto* plugin = new ObjectPlugin;
        return *plugin;
    }
    template <class F>
    F Find(const char* name) const {
        // F must match the exported function's real pointer type: dlsym gives a bare address and
        // the cast checks nothing.
        return reinterpret_cast<F>(::dlsym(handle_, name));
    }
    bool Loaded() const { return handle_ != nullptr; }

private:
    // RTLD_NOW resolves every symbol here, so an unresolved one makes Loaded() false instead of
    // stopping a later call.
    ObjectPlugin() : handle_(::dlopen((std::string(GetAppPath()) + "tests/ObjectTestPlugin.so").c_str(), RTLD_NOW)) {}
    void* handle_;
};

class ProgramProbe : public IProbe {
public:
    ~ProgramProbe() override { ++destroyed; }
    int Answer() override { return 7; }
    // Never reset, so tests compare it with a value taken beforehand.
    static inline int destroyed = 0;
};

}  // namespace

TEST(PluginLifetime, AnObjectMadeInThePluginIsTypedUsedAndDestroyedHere) {
    ObjectPlugin& plugin = ObjectPlugin::Get();
    ASSERT_TRUE(plugin.Loaded()) << ::dlerror();
    const int objects = Table().ObjectCount();
    const int destroyed = plugin.Find<DestroyedProbesFunc>("DestroyedProbes")();

    IObject* made = plugin.Find<CreateProbeFunc>("CreateProbe")();
    // The cast crosses the library border: it works only if both sides agree on the type
    // information of IProbe.
    auto* probe = dynamic_cast<IProbe*>(made);
    ASSERT_NE(probe, nullptr);
    MReference<IProbe> handle(probe);
    OID id = handle.GetReference();
    EXPECT_EQ(handle->Answer(), 42);
    EXPECT_EQ(Table().GetType(id), MString("PluginSide::Probe"));
    EXPECT_EQ(MReference<IObject>(handle).GetObject(), made);

    // Emptying the handle drops the last reference, so the plug-in's destructor has run before the
    // next line.
    handle = MReference<IProbe>();
    EXPECT_EQ(plugin.Find<DestroyedProbesFunc>("DestroyedProbes")(), destroyed + 1);
    EXPECT_EQ(Table().ObjectCount(), objects);
}

TEST(PluginLifetime, AnObjectMadeHereIsUsedAndDestroyedByThePlugin) {
    ObjectPlugin& plugin = ObjectPlugin::Get();
    ASSERT_TRUE(plugin.Loaded()) << ::dlerror();
    const int objects = Table().ObjectCount();
    const int destroyed = ProgramProbe::destroyed;

    MReference<IProbe> handle(new ProgramProbe);
    const int id = handle.GetReference().value;
    EXPECT_EQ(plugin.Find<AnswerOfFunc>("AnswerOf")(id), 7);
    // The plug-in now keeps a reference of its own, so emptying the handle below must not destroy
    // the object; DropHeld does.
    plugin.Find<HoldFunc>("Hold")(id);
    handle = MReference<IProbe>();
    EXPECT_EQ(ProgramProbe::destroyed, destroyed);
    EXPECT_EQ(Table().ObjectCount(), objects + 1);

    plugin.Find<DropHeldFunc>("DropHeld")();
    EXPECT_EQ(ProgramProbe::destroyed, destroyed + 1);
    EXPECT_EQ(Table().ObjectCount(), objects);
}
