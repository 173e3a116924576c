// What the object registry tells about changes: only the name that was set.
#pragma once

#include "Object/IObject.h"
#include "String/MString.h"

namespace Core {

// An object that hears the names the registry announces. It learns only the
// name; it calls Get or GetString itself to see the new value. Deliverables
// may also call Notify directly with names of their own that are never stored.
// Virtual operations after the destructor: Notify.
class IRegistryObserver : public virtual IObject {
public:
    // Called with each announced name, on the thread whose Set delivered it
    // (see IObjectRegistry). May call any registry operation. Does nothing by
    // default.
    virtual void Notify(MString /*name*/) {}
};

}  // namespace Core
