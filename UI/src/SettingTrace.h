// The trace line of a value written into a setting.
#pragma once

#include "String/MString.h"

// "set <name> to <value>"; the value of a setting whose name holds "ssword"
// (a password or a value derived from one) is masked as "***".
Core::MString SettingTraceLine(const Core::MString& name, const Core::MString& value);
