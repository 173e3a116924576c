// The setting "cdw/preferred_driver", read as the options library's
// GetOption reads a setting: "config/" + the name from the process's object
// registry, its path variables expanded when it holds "%".
#pragma once

#include <optional>
#include <string>

// The value; nothing when it cannot be read.
std::optional<std::string> PreferredDriverOption();
