// The process's one object registry.
#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/MObjectRegistry.h"
#include "Platform/System.h"

#include <map>
#include <mutex>
#include <utility>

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

using RegistryHook = std::function<void(const MReference<IObjectRegistry>&)>;

// Hooks waiting for the registry, by id; guarded by InstanceMutex.
std::map<int, RegistryHook>& PendingHooks() {
    static auto* hooks = new std::map<int, RegistryHook>;
    return *hooks;
}
int nextHookId = 1;

// True on the thread that runs the hooks of a registry just made: it holds
// InstanceMutex, and a hook's own GetObjectRegistry must not wait for it.
thread_local bool runningHooks = false;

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
        if (runningHooks) return Instance();
        std::lock_guard lock(InstanceMutex());
        MReference<IObjectRegistry>& instance = Instance();
        if (!instance.IsValid()) {
            instance = MReference<IObjectRegistry>(new MObjectRegistry(ProcessSetup()));
            std::map<int, RegistryHook> hooks;
            hooks.swap(PendingHooks());
            runningHooks = true;
            struct Reset {
                ~Reset() { runningHooks = false; }
            } reset;
            for (auto& [id, hook] : hooks) hook(instance);
        }
        return instance;
    });
}

int WhenObjectRegistryMade(std::function<void(const MReference<IObjectRegistry>&)> hook) {
    MReference<IObjectRegistry> made;
    {
        std::lock_guard lock(InstanceMutex());
        made = Instance();
        if (!made.IsValid()) {
            const int id = nextHookId++;
            PendingHooks().emplace(id, std::move(hook));
            return id;
        }
    }
    hook(made);
    return 0;
}

void RemoveRegistryHook(int id) {
    std::lock_guard lock(InstanceMutex());
    PendingHooks().erase(id);
}

void CloseObjectRegistry() {
    Guarded(kCloseObjectRegistryCode, [] {
        if (const MReference<IObjectRegistry> registry = MadeInstance(); registry.IsValid()) registry->Close();
    });
}

}  // namespace Core
