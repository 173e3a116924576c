// What hears about the changes of a domain-object tree: views, view handlers,
// job monitors.
#pragma once

#include "Object/IObject.h"
#include "Object/MReference.h"

class IDomainObject;

// Virtual operations after those of Core::IObject, in slot order: Update,
// Remove. Both are called on the thread that changed the tree, often a
// worker thread, while the changed node and its ancestors are locked: an
// observer that touches widgets hands the notice over to the main thread.
class IDomainObserver : public Core::IObject {
public:
    // source, or a node below it, has changed.
    virtual void Update(Core::MReference<IDomainObject> source) = 0;
    // source, or a node below it, is going away.
    virtual void Remove(Core::MReference<IDomainObject> source) = 0;
};
