// The process's one object registry.
#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/MObjectRegistry.h"
#include "Platform/System.h"

#include <mutex>

namespace Core {

namespace {

constexpr int kGetObjectRegistryCode = 78253336;
constexpr int kCloseObjectRegistryCode = 72701609;
constexpr int kUnloadCode = 11726952;

// Taken when baselib is loaded: the start of the immediate-delivery window.
const uint32_t libraryLoadTick = Platform::TickCount();

std::mutex& InstanceMutex() {
    static auto* mutex = new std::mutex;  // never destroyed: the unload guard still needs it
    return *mutex;
}

// The library's handle; never destroyed, so the registry lives to the end of
// the process (the unload guard closes it first).
MReference<IObjectRegistry>& Instance() {
    static auto* instance = new MReference<IObjectRegistry>;
    return *instance;
}

// A copy of the library's handle; empty when no registry was made.
MReference<IObjectRegistry> MadeInstance() {
    std::lock_guard lock(InstanceMutex());
    return Instance();
}

RegistrySetup ProcessSetup() {
    RegistrySetup setup;
    setup.settingsFile = FindDataFolder().settingsFile;
    setup.defaultSettingsFile = MPathString(GetAppPath()) + MPathString(kSettingsFileName);
    setup.loadTick = libraryLoadTick;
    return setup;
}

// When baselib unloads (at the end of the process), a registry that was made
// and is still open is closed, so the settings are saved once more. One that
// was never made is not made now.
struct UnloadGuard {
    UnloadGuard() = default;
    UnloadGuard(const UnloadGuard&) = delete;
    UnloadGuard& operator=(const UnloadGuard&) = delete;
    ~UnloadGuard() {
        GuardedNoThrow(kUnloadCode, [] {
            if (const MReference<IObjectRegistry> registry = MadeInstance(); registry.IsValid()) registry->Close();
        });
    }
} unloadGuard;

}  // namespace

MReference<IObjectRegistry> GetObjectRegistry() {
    return Guarded(kGetObjectRegistryCode, [] {
        if (MObjectRegistry* building = MObjectRegistry::UnderConstructionOnThisThread())
            return MReference<IObjectRegistry>(building->GetReference());
        std::lock_guard lock(InstanceMutex());
        MReference<IObjectRegistry>& instance = Instance();
        if (!instance.IsValid()) instance = MReference<IObjectRegistry>(new MObjectRegistry(ProcessSetup()));
        return instance;
    });
}

void CloseObjectRegistry() {
    Guarded(kCloseObjectRegistryCode, [] {
        if (const MReference<IObjectRegistry> registry = MadeInstance(); registry.IsValid()) registry->Close();
    });
}

}  // namespace Core
