// Thin operating-system services that the core needs: ids, clock, sleeping,
// the text of the last system error and the program folder.
#pragma once

#include <cstdint>
#include <string>

namespace Core::Platform {

// Kernel id of the calling thread (gettid), as the thread marks use it.
int CurrentThreadId();

// Id of this process.
int CurrentProcessId();

// Milliseconds since boot, suspend time included, wrapping at 2^32.
uint32_t TickCount();

// Sleeps the calling thread; 0 only yields the processor.
void SleepMs(uint32_t milliseconds);

// The system's text for an errno value; empty for 0 or an unknown value.
std::string SystemErrorText(int errorNumber);

// Folder of the running executable, ending in "/". Computed once.
const std::string& ExecutableFolder();

}  // namespace Core::Platform
