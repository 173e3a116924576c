// A side-bar panel that shows what a domain tree holds: any change or
// removal in the tree it observes rebuilds the panel (DoUpdate).
// Virtual operations after IDomainObserver's: DoUpdate.
#pragma once

#include "IDomainObject.h"
#include "IDomainObserver.h"

class IDetails : public IDomainObserver {
public:
    // Both ignore the node and rebuild the panel.
    void Update(NodeRef /*source*/) override { DoUpdate(); }
    void Remove(NodeRef /*source*/) override { DoUpdate(); }
    // Rebuilds the panel; any thread (the controls change on the main thread).
    virtual void DoUpdate() = 0;
};
