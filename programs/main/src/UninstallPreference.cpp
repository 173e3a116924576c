/*
 * Stores the answer as a number in the machine's registry store and reads it back. Neither
 * function lets an exception out: writing runs inside GuardedNoThrow, and reading answers a
 * failure the same way as a value that was never written.
 */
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

std::optional<bool> RecordedUninstallPreference() {
    try {
        const auto value = Core::Platform::RegistryStore(Core::Platform::RegistryHive::LocalMachine)
                               .GetValue(Core::kDataFolderKey, kUninstallPreference);
        if (!value) return std::nullopt;
        // Any number other than 0 counts as yes.
        return value->AsDword() != 0;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace MainProgram
