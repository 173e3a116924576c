// Points the process registry's store, data folder and home folder into root,
// so that the registry made on first use never touches the machine's own.
// Call before anything uses the object registry.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace UiCommonTest {

inline void IsolateProcessRegistry(const std::string& root) {
    std::error_code ignored;  // a folder that cannot be made fails the registry visibly
    std::filesystem::create_directories(root + "/common", ignored);
    std::filesystem::create_directories(root + "/home/.config", ignored);
    ::setenv("CAIRNSTOW_REGISTRY_DIR", (root + "/registry").c_str(), 1);
    ::setenv("CAIRNSTOW_COMMON_APPDATA", (root + "/common").c_str(), 1);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
}

// The same in a new folder under the system temp folder, which is kept.
inline void IsolateProcessRegistryInTemp() {
    std::string pattern = "/tmp/cwregistry-XXXXXX";
    if (::mkdtemp(pattern.data())) IsolateProcessRegistry(pattern);
}

}  // namespace UiCommonTest
