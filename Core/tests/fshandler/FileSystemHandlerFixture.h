// What the file-system handler's tests share: a handler of their own over the
// probe plug-ins' folder, with a plug-in handler of its own, the settings it
// reads, errors.log and the named locks in a temporary folder.
#pragma once

#include "IO/IFileSystemHandler.h"
#include "IO/MFileSystemHandler.h"
#include "Object/Exception.h"
#include "Plugin/MPluginHandler.h"
#include "PlatformTestSupport.h"
#include "RegistryTestSupport.h"
#include "TempFolder.h"
#include "fshandler/ProbeFileSystemApi.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace CoreTest {

// The folder of the probe plug-ins and the fake disc host, below the program folder.
inline constexpr const char* kProbeFolder = "testplugins/fshandler";

// A host name that the handler refuses to start and logs: where the host is
// started, errors.log gets a line; where it is not, nothing is logged.
inline constexpr const char* kRefusedHost = "/bin/sh";

// A count that the loaded probe library file exports; -1 when it is not loaded.
inline int ProbeCounter(const char* file, const char* symbol) {
    const std::string path = std::string(Core::GetAppPath()) + kProbeFolder + "/" + file;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return -1;
    const auto count = reinterpret_cast<ProbeCount>(::dlsym(library, symbol));
    const int result = count != nullptr ? count() : -1;
    ::dlclose(library);
    return result;
}
inline int ProbesDestroyed(const char* file = "PProbe.so") { return ProbeCounter(file, kProbeDestroyedSymbol); }

// A value that a probe file system records.
inline std::string Recorded(const Core::MReference<Core::IFileSystem>& fs, const char* key) {
    return std::string(fs->GetValue(key).view());
}

class FileSystemHandlerTest : public ::testing::Test {
protected:
    // After the registry, which points the log at its own setting.
    void SetUp() override { Core::SetLogDir(folder.Path().c_str()); }
    void TearDown() override {
        handler->Close();
        handler = Core::MReference<Core::IFileSystemHandler>();
        plugins->Close();
        Core::SetLogDir("");
    }

    // A setting that the handler reads ("config/cache", "config/remote").
    void SetSetting(const char* name, const char* value) { settings->SetString(name, value); }

    // A new handler over pluginFolder with a new plug-in handler, which has
    // loaded nothing, in place of the fixture's.
    void Restart(const char* pluginFolder) {
        handler->Close();
        handler = Core::MReference<Core::IFileSystemHandler>();
        plugins->Close();
        plugins = Core::MReference<Core::IPluginHandler>(new Core::MPluginHandler);
        handler = NewHandler(pluginFolder);
    }

    Core::MReference<Core::IFileSystemHandler> NewHandler(const char* pluginFolder) {
        return Core::MReference<Core::IFileSystemHandler>(
            new Core::MFileSystemHandler(pluginFolder, plugins, settings));
    }

    Core::MReference<Core::IFileSystem> Get(const char* url) { return handler->GetFileSystem(url); }

    // The names of the plug-ins that the handler had loaded, in load order.
    std::vector<std::string> LoadedPlugins() {
        std::vector<std::string> names;
        Core::MReference<Core::IConstList<Core::MReference<Core::IPlugin>>> list = plugins->GetPlugins();
        for (int i = 0; i < list->Count(); ++i) names.emplace_back(list->Get(i)->GetName().view());
        return names;
    }

    // The lines of errors.log so far.
    std::vector<std::string> ErrorLog() {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(folder / "errors.log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // A registry over an empty default settings file.
    Core::MReference<Core::IObjectRegistry> MakeSettings() {
        WriteFile(folder / "default.ini", "");
        return MakeRegistry(folder / "cairnstow.ini", folder / "default.ini", WindowOver());
    }

    TempFolder folder;
    ScopedEnvironment lockFolder{"CAIRNSTOW_LOCK_DIR", folder.Path().c_str()};
    Core::MReference<Core::IObjectRegistry> settings = MakeSettings();
    Core::MReference<Core::IPluginHandler> plugins{new Core::MPluginHandler};
    Core::MReference<Core::IFileSystemHandler> handler = NewHandler(kProbeFolder);
};

}  // namespace CoreTest
