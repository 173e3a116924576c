// The settings that tune the process at start-up: which processors it may
// run on ("config/affinity") and how much it yields to other programs
// ("config/priority"). A value that cannot be applied is ignored.
#pragma once

#include <optional>
#include <string>

namespace MainProgram {

// The nice value for a priority word, ignoring case: "low" 19, "normal" 0,
// "high" -10, "realtime" -20; nothing for any other word.
std::optional<int> NiceForPriority(const std::string& word);

// Sets the processor mask to affinity read as a decimal number (bit n for
// processor n). An empty text leaves the mask alone; so do a text that is no
// number (it reads as 0) and a mask the system refuses.
void ApplyAffinity(const std::string& affinity);

// Sets the nice value that NiceForPriority gives for priority, if any;
// a refusal (raising it needs a privilege) is ignored.
void ApplyPriority(const std::string& priority);

}  // namespace MainProgram
