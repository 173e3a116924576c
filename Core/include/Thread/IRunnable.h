// A piece of work that a thread object runs.
#pragma once

#include "Object/IObject.h"

namespace Core {

// Virtual operations after those of IObject, in slot order: Run, Stop.
class IRunnable : public IObject {
public:
    // Does the work, on the calling thread.
    virtual void Run() = 0;
    // Asks a running Run to end soon; does not wait for it.
    virtual void Stop() = 0;
};

}  // namespace Core
