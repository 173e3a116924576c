/*
 * Keeps one list of end steps for the process, guarded by a mutex, and runs them last registered
 * first.
 */
#include "LibraryEnd.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace StorageLibrary {
namespace {

struct Steps {
    std::mutex lock;
    std::vector<EndStep> list;
};

// Never destroyed: libraries forget their steps while the process ends.
Steps& Registered() {
    static Steps* steps = new Steps;
    return *steps;
}

}  // namespace

void AtProcessEnd(EndStep step) {
    const std::lock_guard guard(Registered().lock);
    Registered().list.push_back(step);
}

void Forget(EndStep step) {
    const std::lock_guard guard(Registered().lock);
    std::erase(Registered().list, step);
}

void RunEndSteps() {
    std::vector<EndStep> steps;
    {
        // The list is emptied under the lock and run without it, so a step may call AtProcessEnd
        // or Forget without deadlock, and a second run repeats nothing.
        const std::lock_guard guard(Registered().lock);
        steps.swap(Registered().list);
    }
    std::for_each(steps.rbegin(), steps.rend(), [](EndStep step) { step(); });
}

}  // namespace StorageLibrary
