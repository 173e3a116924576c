// The clock and the waits of the disc file system: the system's tick count
// and sleeps, which unit tests replace by a clock of their own so that the
// fixed waits of the disc protocol cost them nothing.
#pragma once

#include <cstdint>
#include <functional>

namespace DiscClock {

// Milliseconds, wrapping at 2^32 (all arithmetic on ticks is unsigned 32-bit).
uint32_t Tick();
void Sleep(uint32_t milliseconds);

// Replaces the tick count and the sleep; empty functions restore the system's.
void Replace(std::function<uint32_t()> tick, std::function<void(uint32_t)> sleep);

}  // namespace DiscClock
