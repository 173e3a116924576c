// What the archive asks of the process's object registry: its settings, the
// password prompts "restore_pwd2" and "restore_pwd", and the progress handler
// "progress_handler".
//
// baselib has no object registry yet, so these functions keep a table of the
// archive library's own, which tests fill. When the registry lands, their
// bodies become calls of Core::GetObjectRegistry() and nothing else changes.
#pragma once

#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <functional>

namespace ArchiveRegistry {

// The text stored under name; the empty text when there is none.
Core::MString GetString(const Core::MString& name);
void SetString(const Core::MString& name, const Core::MString& value);

// The object stored under name; the empty handle when there is none.
Core::MReference<Core::IObject> Get(const Core::MString& name);
void Set(const Core::MString& name, Core::MReference<Core::IObject> object);

// The object under name; when there is none, make() is stored there first.
// One thread at a time runs the test and the store.
Core::MReference<Core::IObject> GetOrSet(const Core::MString& name,
                                         const std::function<Core::MReference<Core::IObject>()>& make);

// Forgets every name (tests only).
void Clear();

}  // namespace ArchiveRegistry

// The names and settings the archive uses.
namespace ArchiveNames {

inline constexpr char kRestorePwd2[] = "restore_pwd2";  // key "last": the password held, asked when none
inline constexpr char kRestorePwd[] = "restore_pwd";    // key "new": always asks; "" when cancelled
inline constexpr char kProgressHandler[] = "progress_handler";
inline constexpr char kRescuePasswordSetting[] = "config/general/rescue_password";
// The suffix of every rescue key, and its default.
inline constexpr char kRescueSuffixSetting[] = "config/archive/rescue_suffix";
inline constexpr char kDefaultRescueSuffix[] = "582";
// The digits under which every archive's values file is written, and their
// default. Archives are readable wherever the setting holds the same value.
inline constexpr char kValuesPasswordSetting[] = "config/archive/values_password";
inline constexpr char kDefaultValuesPassword[] = "4716093825";

}  // namespace ArchiveNames
