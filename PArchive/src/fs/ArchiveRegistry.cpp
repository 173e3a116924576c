#include "fs/ArchiveRegistry.h"

#include "ObjectRegistry/IObjectRegistry.h"

#include <mutex>

namespace ArchiveRegistry {

Core::MString GetString(const Core::MString& name) { return Core::GetObjectRegistry()->GetString(name); }

Core::MReference<Core::IObject> Get(const Core::MString& name) {
    const Core::MReference<Core::IObjectRegistry> registry = Core::GetObjectRegistry();
    return registry->Exists(name) ? registry->Get(name) : Core::MReference<Core::IObject>();
}

Core::MReference<Core::IObject> GetOrSet(const Core::MString& name,
                                         const std::function<Core::MReference<Core::IObject>()>& make) {
    static std::mutex lock;
    std::lock_guard guard(lock);
    Core::MReference<Core::IObject> object = Get(name);
    if (!object.IsValid()) {
        object = make();
        Core::GetObjectRegistry()->Set(name, object);
    }
    return object;
}

}  // namespace ArchiveRegistry
