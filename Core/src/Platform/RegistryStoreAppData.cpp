#include "Object/Exception.h"
#include "Platform/RegistryStore.h"

namespace Core {

namespace {

constexpr int kGetAppDataPathCode = 45093767;

}  // namespace

std::string GetAppDataPath() {
    return Guarded(kGetAppDataPathCode, [] {
        const std::optional<Platform::RegistryValue> value =
            Platform::RegistryStore(Platform::RegistryHive::LocalMachine)
                .GetValue("SOFTWARE\\Quillmere\\Cairnstow2", "ApplicationData");
        return value ? value->AsString() : std::string();
    });
}

}  // namespace Core
