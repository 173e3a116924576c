// Paths and attribute letters of the registry file system.
//
// A path is a root name alone or a root name, "/" (or "\") and the key names
// below it; for a value the last level is the value's name. The six root
// names are HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT,
// HKEY_USERS, HKEY_PERFORMANCE_DATA and HKEY_DYN_DATA, compared exactly.
#pragma once

#include "IO/MPathString.h"
#include "Platform/RegistryRoots.h"

#include <cstdint>
#include <optional>
#include <string>

// The pseudo type code of a key in a listing.
inline constexpr uint32_t kKeyType = 9999;

// The type set that a stream gets when its mode names none: every letter.
inline constexpr char kDefaultTypeSet[] = "ndnbwexlmrsfoq";

// A path taken apart: its root and the key path below it ("\" between levels).
struct RegistryPath {
    std::optional<Core::Platform::RegistryRoot> root;  // nothing: the path names no root
    std::string subkey;

    // The key that holds the value the subkey names (the subkey without its
    // last level) and that value's name; nothing when the subkey has one
    // level only, as a value right below a root has no key of its own.
    std::optional<std::pair<std::string, std::string>> ValueParts() const;
};

// Splits path into root and subkey. The root name must be the whole first
// level: "HKEY_USERSX" names no root.
RegistryPath DissectPath(const Core::MPathString& path);

// The attribute letter of a type code: "d" for kKeyType, the letter of a
// registry type, "n" for any other code.
char AttribLetter(uint32_t type);

// The description of an attribute letter; "None" for a letter that is none.
const char* GetAttribName(char letter);
