// Counts the notices that reach an observed tree: every update and every
// removal below the node it observes, on whichever thread made the change.
// The jobs page observes its job list with one, beside its view handler, so
// that a tick hands the list's queue to the views only when there is one.
#pragma once

#include "IDomainObject.h"

#include <atomic>

namespace JobList {

class ChangeCounter : public IDomainObserver {
public:
    void Update(NodeRef) override { count_.fetch_add(1, std::memory_order_release); }
    void Remove(NodeRef) override { count_.fetch_add(1, std::memory_order_release); }

    // The notices since the last call.
    int Take() { return count_.exchange(0, std::memory_order_acquire); }

private:
    std::atomic<int> count_{0};
};

}  // namespace JobList
