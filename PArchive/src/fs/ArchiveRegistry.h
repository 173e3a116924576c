// What the archive asks of the process's object registry: its settings, the
// password prompts "restore_pwd2" and "restore_pwd", and the progress handler
// "progress_handler" (Core::RegistryNames).
#pragma once

#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <functional>

namespace ArchiveRegistry {

// The text stored under name; the empty text when there is none.
Core::MString GetString(const Core::MString& name);

// The object stored under name; the empty handle when there is none.
Core::MReference<Core::IObject> Get(const Core::MString& name);

// The object under name; when there is none, make() is stored there first.
// One thread of the archive library at a time runs the test and the store.
Core::MReference<Core::IObject> GetOrSet(const Core::MString& name,
                                         const std::function<Core::MReference<Core::IObject>()>& make);

}  // namespace ArchiveRegistry

// The settings the archive reads.
namespace ArchiveNames {

// The rescue password's hash text (Core::Hash), set by the installation.
inline constexpr char kRescuePasswordSetting[] = "config/general/rescue_password";
// The suffix of every rescue key, and its default.
inline constexpr char kRescueSuffixSetting[] = "config/archive/rescue_suffix";
inline constexpr char kDefaultRescueSuffix[] = "582";
// The digits under which every archive's values file is written, and their
// default. Archives are readable wherever the setting holds the same value.
inline constexpr char kValuesPasswordSetting[] = "config/archive/values_password";
inline constexpr char kDefaultValuesPassword[] = "4716093825";

}  // namespace ArchiveNames
