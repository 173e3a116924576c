// The predefined root keys of the registry, as the registry file system and
// the link catalogue name them, laid onto the two hives of the store
// (Platform/RegistryStore.h):
//
//     HKEY_LOCAL_MACHINE     the machine hive
//     HKEY_CURRENT_USER      the user hive
//     HKEY_USERS             one subkey, the user's login name, which is the user hive
//     HKEY_CLASSES_ROOT      the machine key "SOFTWARE\Classes"
//     HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA, HKEY_CURRENT_CONFIG
//                            empty roots: they hold no key or value and refuse writes
//
// Root names are compared exactly ("hkey_users" names no root); key paths
// below a root use "\" between levels, as the store's do. Every failure
// raises (Object/Exception.h); a write the user may not make raises the
// store's text.
#pragma once

#include "Platform/RegistryStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace Core::Platform {

class RegistryRoot {
public:
    // The root of that name; nothing for a name that is no root.
    static std::optional<RegistryRoot> Named(std::string_view name);

    const std::string& Name() const { return name_; }

    // As the store's operations of the same names, for a key below the root
    // (the empty key is the root itself).
    bool KeyExists(std::string_view key) const;
    std::optional<RegistryKeyContent> ReadKey(std::string_view key) const;
    std::optional<RegistryValue> GetValue(std::string_view key, std::string_view name) const;
    void CreateKey(std::string_view key);
    void SetValue(std::string_view key, std::string_view name, const RegistryValue& value);
    bool DeleteValue(std::string_view key, std::string_view name);
    // Removes key with its subkeys and values; a root key itself (and the
    // key a root stands for) is never removed: that raises.
    bool DeleteKey(std::string_view key);

private:
    enum class Kind { Hive, Users, Empty };
    // Where a key of this root lives in the store.
    struct Place {
        RegistryHive hive;
        std::string key;
    };

    RegistryRoot(std::string name, Kind kind, RegistryHive hive, std::string prefix);

    // The store's place of key; nothing for a key that the store cannot hold
    // (below an empty root, a user other than this one, the HKEY_USERS list).
    std::optional<Place> Resolve(std::string_view key) const;
    // As Resolve, raising for a key that cannot be written.
    Place WritablePlace(std::string_view key) const;

    std::string name_;
    Kind kind_;
    RegistryHive hive_;
    std::string prefix_;  // the store key the root stands for
};

}  // namespace Core::Platform
