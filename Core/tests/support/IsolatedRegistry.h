// Points the process registry's store, data folder and home folder into a
// folder of the test's own, so that the registry made on first use (in this
// process and in the programs it starts) never touches the machine's own.
// Call before anything uses the object registry.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace CoreTest {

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

// The same in a new folder under the system temp folder, made on the first
// call and removed when the process ends. Aborts when no folder can be made.
inline void IsolateProcessRegistryInTemp() {
    // Never destroyed, so that it is still there for the removal at exit.
    static const std::string& root = *[] {
        auto* folder = new std::string((std::filesystem::temp_directory_path() / "cwregistry-XXXXXX").string());
        if (::mkdtemp(folder->data()) == nullptr) std::abort();
        IsolateProcessRegistry(*folder);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
        return folder;
    }();
}

}  // namespace CoreTest
