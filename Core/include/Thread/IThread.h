// A thread object: runs one runnable at a time in the background.
#pragma once

#include "Object/IObject.h"
#include "Object/MReference.h"
#include "Thread/IRunnable.h"

namespace Core {

// Virtual operations after those of IObject, in slot order: Run, WaitFor,
// Suspend, Resume, Done, Stop, SetPriority. MThread is the implementation.
class IThread : public IObject {
public:
    // Starts runnable in the background and returns at once.
    virtual void Run(MReference<IRunnable> runnable) = 0;
    // Returns once the current run (if any) has ended.
    virtual void WaitFor() = 0;
    // Holds the run back (queued) or pauses it at its next safe point (running).
    virtual void Suspend() = 0;
    // Undoes Suspend.
    virtual void Resume() = 0;
    // True when no run is queued or running.
    virtual bool Done() = 0;
    // Asks the runnable to stop; does not wait.
    virtual void Stop() = 0;
    // Sets the priority level, 0 (idle) to 9 (time-critical); 5 is normal.
    virtual void SetPriority(int level) = 0;
};

}  // namespace Core
