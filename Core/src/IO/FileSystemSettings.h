// The settings that the file-system handler reads.
#pragma once

#include "String/MString.h"

namespace Core {

// The setting stored under name ("config/cache", "config/remote"); the empty
// text when it is not set. Read anew on every call.
MString ReadSetting(const char* name);

// Stand-in for the object registry until it is merged: stores a setting that
// ReadSetting answers. Tests only.
void StoreSettingForTests(const char* name, const MString& value);

}  // namespace Core
