// What the registry, settings and path-variable tests share: registries of
// their own over temporary files, an observer that records what it hears,
// and the helper program that meets a fresh registry in its own process.
#pragma once

#include "IO/MPathString.h"
#include "Object/MReference.h"
#include "ObjectRegistry/MObjectRegistry.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "PlatformTestSupport.h"
#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace CoreTest {

// A registry of its own over settings (and default) in folder; its delivery
// window started at loadTick.
inline Core::MReference<Core::IObjectRegistry> MakeRegistry(const std::string& settings,
                                                            const std::string& defaults,
                                                            uint32_t loadTick = Core::Platform::TickCount(),
                                                            size_t maxPendingNames = 100000) {
    Core::RegistrySetup setup;
    setup.settingsFile = Core::MPathString(settings.c_str());
    setup.defaultSettingsFile = Core::MPathString(defaults.c_str());
    setup.loadTick = loadTick;
    setup.maxPendingNames = maxPendingNames;
    return Core::MReference<Core::IObjectRegistry>(new Core::MObjectRegistry(setup));
}

// A load tick whose delivery window is over.
inline uint32_t WindowOver() { return Core::Platform::TickCount() - 60000; }

// Records every name it hears, and runs an action on each Notify.
class RecordingObserver : public Core::IRegistryObserver {
public:
    void Notify(Core::MString name) override {
        {
            std::lock_guard lock(mutex_);
            heard_.emplace_back(name.view());
        }
        if (onNotify) onNotify(name);
    }
    std::vector<std::string> Heard() {
        std::lock_guard lock(mutex_);
        return heard_;
    }
    void Forget() {
        std::lock_guard lock(mutex_);
        heard_.clear();
    }

    std::function<void(const Core::MString&)> onNotify;

private:
    std::mutex mutex_;
    std::vector<std::string> heard_;
};

// The environment a helper run meets: the registry store, the common
// application-data folder and the home folders, all inside root.
class IsolatedEnvironment {
public:
    explicit IsolatedEnvironment(const std::string& root)
        : registry_("CAIRNSTOW_REGISTRY_DIR", (root + "/registry").c_str()),
          common_("CAIRNSTOW_COMMON_APPDATA", (root + "/common").c_str()),
          home_("HOME", (root + "/home").c_str()),
          data_("XDG_DATA_HOME", (root + "/home/.local/share").c_str()),
          config_("XDG_CONFIG_HOME", (root + "/home/.config").c_str()) {}

private:
    ScopedEnvironment registry_, common_, home_, data_, config_;
};

// A copy of the registry helper in a program folder of its own, run with
// operations; each run is a process with a fresh registry.
class RegistryHelper {
public:
    explicit RegistryHelper(const std::string& programFolder) : folder_(programFolder) {
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(std::string(Core::GetAppPath()) + "registrytest/cwregistry_helper",
                                   folder_ + "/cwregistry_helper",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    const std::string& Folder() const { return folder_; }

    // The result lines of one run ("ok ...", "error ..."); empty when the
    // helper itself failed.
    std::vector<std::string> Run(const std::vector<std::string>& operations) {
        const std::string result = folder_ + "/result";
        std::filesystem::remove(result);
        std::vector<std::string> argv = {folder_ + "/cwregistry_helper", result};
        argv.insert(argv.end(), operations.begin(), operations.end());
        if (Core::Platform::RunAndWait(argv) != 0) return {};
        std::vector<std::string> lines;
        std::ifstream in(result);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // What the last run wrote to standard error.
    std::string Errors() const { return ReadFile(folder_ + "/result.stderr"); }

private:
    std::string folder_;
};

}  // namespace CoreTest
