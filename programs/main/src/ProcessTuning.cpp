/*
 * Applies the affinity and priority settings through two system calls whose results are ignored,
 * so that a refused value does not stop the start-up.
 */
#include "ProcessTuning.h"

#include "String/MString.h"

#include <sched.h>
#include <sys/resource.h>

#include <cstdint>

namespace MainProgram {

std::optional<int> NiceForPriority(const std::string& word) {
    const Core::MString lower = Core::MString(word.c_str()).LowerCase();
    if (lower == Core::MString("low")) return 19;
    if (lower == Core::MString("normal")) return 0;
    if (lower == Core::MString("high")) return -10;
    if (lower == Core::MString("realtime")) return -20;
    return std::nullopt;
}

// The mask is set for the calling thread and inherited by threads it creates later, so this
// belongs before other threads start.
void ApplyAffinity(const std::string& affinity) {
    if (affinity.empty()) return;
    const auto mask = static_cast<uint64_t>(Core::MString(affinity.c_str()).ToIntDef(0));
    if (mask == 0) return;
    cpu_set_t processors;
    CPU_ZERO(&processors);
    // For example 5, binary 101, allows processors 0 and 2.
    for (int processor = 0; processor < 64; ++processor)
        if ((mask >> processor) & 1u) CPU_SET(processor, &processors);
    ::sched_setaffinity(0, sizeof processors, &processors);
}

void ApplyPriority(const std::string& priority) {
    if (const std::optional<int> nice = NiceForPriority(priority)) ::setpriority(PRIO_PROCESS, 0, *nice);
}

}  // namespace MainProgram
