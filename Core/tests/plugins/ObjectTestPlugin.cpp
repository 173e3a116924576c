// A plug-in that makes objects on its side of a library boundary and holds
// and drops handles to objects made on the other side.
#include "ObjectPluginApi.h"

#include "Object/MReference.h"

#include <atomic>

namespace PluginSide {

std::atomic<int> destroyed{0};

class Probe : public CoreTest::IProbe {
public:
    ~Probe() override { ++destroyed; }
    int Answer() override { return 42; }
};

Core::MReference<Core::IObject>& Held() {
    static auto* held = new Core::MReference<Core::IObject>;
    return *held;
}

}  // namespace PluginSide

extern "C" {

__attribute__((visibility("default"))) Core::IObject* CreateProbe() { return new PluginSide::Probe; }

__attribute__((visibility("default"))) int DestroyedProbes() { return PluginSide::destroyed; }

__attribute__((visibility("default"))) int AnswerOf(int id) {
    return Core::MReference<CoreTest::IProbe>(Core::OID(id))->Answer();
}

__attribute__((visibility("default"))) void Hold(int id) {
    PluginSide::Held() = Core::MReference<Core::IObject>(Core::OID(id));
}

__attribute__((visibility("default"))) void DropHeld() { PluginSide::Held() = Core::MReference<Core::IObject>(); }
}
