#include "UninstallPreference.h"

#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "Platform/RegistryStore.h"

namespace MainProgram {

namespace {

constexpr int kPreferenceCode = 47310862;

}  // namespace

void WriteUninstallPreference(bool deleteUserData) {
    Core::GuardedNoThrow(kPreferenceCode, [&] {
        Core::Platform::RegistryStore(Core::Platform::RegistryHive::LocalMachine)
            .SetValue(Core::kDataFolderKey, kUninstallPreference,
                      Core::Platform::RegistryValue::FromDword(deleteUserData ? 1 : 0));
    });
}

bool ReadUninstallPreference() {
    try {
        const auto value = Core::Platform::RegistryStore(Core::Platform::RegistryHive::LocalMachine)
                               .GetValue(Core::kDataFolderKey, kUninstallPreference);
        return !value || value->AsDword() != 0;
    } catch (...) {
        return true;
    }
}

}  // namespace MainProgram
