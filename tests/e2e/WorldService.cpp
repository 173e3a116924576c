/*
 * The constructor only sets environment variables and registry values; Start() then drives the
 * service through the world's actions, and the destructor undoes that part alone. Readiness is
 * judged from the text the service writes into its output file. The world is held by reference, so
 * it has to outlive this object.
 */
#include "WorldService.h"

#include "ObjectRegistry/DataFolder.h"
#include "Platform/RegistryStore.h"
#include "Platform/System.h"
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>

namespace E2E {

WorldService::WorldService(const JobWorld& world) : world_(world) {
    ::setenv("CAIRNSTOW_SERVICE_BACKEND", "plain", 1);
    ::setenv("CAIRNSTOW_SERVICE_DIR", world.Path("service").c_str(), 1);
    ::unsetenv("CAIRNSTOW_SERVICE");
    ::unsetenv("INVOCATION_ID");
    std::filesystem::create_directories(world.Path("service"));
    Core::Platform::RegistryStore machine(Core::Platform::RegistryHive::LocalMachine);
    machine.SetValue(Core::kDataFolderKey, Core::kDataFolderValue,
                     Core::Platform::RegistryValue::FromString(world.Path("common/Morvane/Cairnstow/2")));
    machine.SetValue(Core::kDataFolderKey, "path",
                     Core::Platform::RegistryValue::FromString(Core::Platform::ExecutableFolder() + "cwmain"));
}

WorldService::~WorldService() {
    if (!installed_) return;
    world_.RunServiceAction("--stop");
    world_.RunServiceAction("--uninstall");
}

bool WorldService::Start() {
    // Set before the first action, so that when --install works and --start fails the destructor
    // still stops and uninstalls the service.
    installed_ = true;
    if (world_.RunServiceAction("--install") != 0 || world_.RunServiceAction("--start") != 0) return false;
    return WaitUntil([&] { return Output().find("ScheduleManager::FileMonitorThread()") != std::string::npos; });
}

std::string WorldService::Output() const { return CoreTest::ReadFile(world_.Path("service/cwplansvc.out")); }

std::string WorldService::ActionsOutput() const { return CoreTest::ReadFile(world_.Path("service/actions.out")); }

std::string HourMinuteSecond(time_t when) {
    tm local{};
    ::localtime_r(&when, &local);
    // "HH:MM:SS" takes 8 characters and the terminating null, 9 of the 16.
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace E2E
