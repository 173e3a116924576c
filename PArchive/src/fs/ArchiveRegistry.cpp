/*
 * Forwards lookups to the process's object registry; Get asks Exists first, so the registry's own
 * Get is not called for an absent name.
 */
#include "fs/ArchiveRegistry.h"

#include "ObjectRegistry/IObjectRegistry.h"

namespace ArchiveRegistry {

Core::MString GetString(const Core::MString& name) { return Core::GetObjectRegistry()->GetString(name); }

Core::MReference<Core::IObject> Get(const Core::MString& name) {
    const Core::MReference<Core::IObjectRegistry> registry = Core::GetObjectRegistry();
    return registry->Exists(name) ? registry->Get(name) : Core::MReference<Core::IObject>();
}

}  // namespace ArchiveRegistry
