// What the storage libraries do when they are unloaded, run at the end of the
// disc-writing service as well: the service ends its process at once
// (_exit), so its libraries are never unloaded and their destructors never
// run. A library registers its end step when it loads and forgets it when it
// really unloads; RunEndSteps runs what is still registered.
//
// A step must be safe to run at either point, and runs at most once at each
// (a library's step guards itself against the second). Thread-safe.
#pragma once

namespace StorageLibrary {

using EndStep = void (*)();

void AtProcessEnd(EndStep step);
void Forget(EndStep step);

// Runs the registered steps, the last registered first, and forgets them.
void RunEndSteps();

}  // namespace StorageLibrary
