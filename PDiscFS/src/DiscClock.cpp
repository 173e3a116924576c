/*
 * Routes clock reads and waits to replaceable functions held in one locked record, or to the
 * platform while none is set.
 */
#include "DiscClock.h"

#include "Platform/System.h"

#include <mutex>

namespace DiscClock {
namespace {

struct Seam {
    std::mutex lock;
    std::function<uint32_t()> tick;
    std::function<void(uint32_t)> sleep;
};

Seam& TheSeam() {
    // Never deleted, so code that runs during static destruction can still use the clock.
    static Seam* seam = new Seam;
    return *seam;
}

}  // namespace

uint32_t Tick() {
    std::function<uint32_t()> tick;
    {
        const std::lock_guard guard(TheSeam().lock);
        tick = TheSeam().tick;
    }
    return tick ? tick() : Core::Platform::TickCount();
}

void Sleep(uint32_t milliseconds) {
    std::function<void(uint32_t)> sleep;
    {
        // Copied under the lock but called after it, so a long sleep does not block Tick or
        // Replace.
        const std::lock_guard guard(TheSeam().lock);
        sleep = TheSeam().sleep;
    }
    if (sleep)
        sleep(milliseconds);
    else
        Core::Platform::SleepMs(milliseconds);
}

void Replace(std::function<uint32_t()> tick, std::function<void(uint32_t)> sleep) {
    const std::lock_guard guard(TheSeam().lock);
    TheSeam().tick = std::move(tick);
    TheSeam().sleep = std::move(sleep);
}

}  // namespace DiscClock
