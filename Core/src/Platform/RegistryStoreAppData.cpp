/*
 * Looks up the application data folder in the machine-wide hive and gives an empty path when the
 * value is missing; AsString refuses a value that is not text.
 */
#include "Object/Exception.h"
#include "Platform/RegistryStore.h"

namespace Core {

namespace {

constexpr int kGetAppDataPathCode = 45093767;

}  // namespace

MString GetAppDataPath() {
    return Guarded(kGetAppDataPathCode, [] {
        const std::optional<Platform::RegistryValue> value =
            Platform::RegistryStore(Platform::RegistryHive::LocalMachine)
                .GetValue("SOFTWARE\\Quillmere\\Cairnstow2", "ApplicationData");
        const std::string folder = value ? value->AsString() : std::string();
        return MString(std::string_view(folder));
    });
}

}  // namespace Core
