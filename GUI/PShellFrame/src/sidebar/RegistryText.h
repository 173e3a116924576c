// Reading the registry from the side bar's notices, where a name may hold
// anything, or a null handle that a page set to withdraw its object; and the
// part of a page's name that prefixes its part's shared names.
#pragma once

#include "Object/MReference.h"
#include "Object/ScopeLock.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/StringObject.h"
#include "String/MString.h"

// The object stored under name, read under the registry's lock; empty when
// nothing is.
inline Core::MReference<Core::IObject> RegistryObject(const Core::MString& name) {
    const Core::MReference<Core::IObjectRegistry> registry = Core::GetObjectRegistry();
    Core::ObjScopeLock hold(registry->GetId32(), 44810937);
    if (!registry->Exists(name)) return Core::MReference<Core::IObject>();
    return registry->Get(name);
}

// The text stored under name; "" when nothing, a null handle or no text is.
inline Core::MString RegistryText(const Core::MString& name) {
    const Core::MReference<Core::IObject> object = RegistryObject(name);
    if (!object.IsValid() || dynamic_cast<Core::StringObject*>(object.GetObject()) == nullptr) return "";
    return Core::GetObjectRegistry()->GetString(name);
}

// The part of page before its first "/" ("backup" for "backup/files"), to
// which "/current_job" is added; "" for a page without "/".
inline Core::MString PagePart(const Core::MString& page) {
    const int slash = page.Pos('/');
    return slash == 0 ? Core::MString("") : page.Left(slash);
}
