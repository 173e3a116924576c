// What the archive asks of the process's object registry: its settings and
// the password prompts "restore_pwd2" and "restore_pwd" (Core::RegistryNames).
// The progress handler comes from Core::GetProgressHandler.
#pragma once

#include "Object/IObject.h"
#include "Object/MReference.h"
#include "ObjectRegistry/RegistryNames.h"
#include "String/MString.h"

namespace ArchiveRegistry {

// The text stored under name; the empty text when there is none.
Core::MString GetString(const Core::MString& name);

// The object stored under name; the empty handle when there is none.
Core::MReference<Core::IObject> Get(const Core::MString& name);

}  // namespace ArchiveRegistry

// The settings the archive reads (full registry names) and their defaults.
namespace ArchiveNames {

// The rescue password's hash text (Core::Hash), set by the installation.
inline const Core::MString kRescuePasswordSetting =
    Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::ConfigKeys::kGeneralRescuePassword;
// The suffix of every rescue key.
inline const Core::MString kRescueSuffixSetting =
    Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::ConfigKeys::kArchiveRescueSuffix;
inline constexpr char kDefaultRescueSuffix[] = "582";
// The digits under which every archive's values file is written. Archives
// are readable wherever the setting holds the same value.
inline const Core::MString kValuesPasswordSetting =
    Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::ConfigKeys::kArchiveValuesPassword;
inline constexpr char kDefaultValuesPassword[] = "4716093825";

}  // namespace ArchiveNames
