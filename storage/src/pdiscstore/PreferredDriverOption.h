// The setting "cdw/preferred_driver" through the options library's GetOption
// ("config/" + the name from the process's settings, its path variables
// expanded when it holds "%").
#pragma once

#include <optional>
#include <string>

// The value; nothing when it cannot be read.
std::optional<std::string> PreferredDriverOption();
