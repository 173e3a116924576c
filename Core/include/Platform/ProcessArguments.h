// The arguments this process was started with, for code that is not handed
// main's argv (plug-ins, libraries).
#pragma once

#include <string>
#include <vector>

namespace Core::Platform {

// Every argument of the process, the program name first, as the kernel keeps
// them in /proc/self/cmdline. Read on the first call and kept; empty when the
// file cannot be read.
const std::vector<std::string>& ProcessArguments();

}  // namespace Core::Platform
