// The jobs page's stress test, a developer's aid started only by the form's
// hidden button: ten workers of the thread pool that, without end, walk the
// job list's tree announcing a change of every node (five of them) or make
// each job in turn the current job (the other five), through the registry
// as the page's own code does, while the editor goes on.
#pragma once

#include "Object/MReference.h"
#include "Thread/MRunnable.h"

#include <vector>

namespace JobList {

// Starts the ten workers; the runnables are answered so that their owner can
// stop them. A runnable ends at its first failure (the worker logs it) and
// when it is stopped (the pool stops every run when it closes).
std::vector<Core::MReference<Core::MRunnable>> StartStressTest();

}  // namespace JobList
