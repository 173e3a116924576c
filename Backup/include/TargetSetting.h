// The settings of one target of a job: the values of the direct children of
// its node below "Targets" ("Location", "File", "Format", "Size",
// "TargetType", "Replace").
#pragma once

#include "IDomainObject.h"

#include "String/MString.h"

#include <optional>

// The value of the target's direct child name; none when there is no target
// or no such child.
std::optional<Core::MString> FindTargetSetting(const NodeRef& target, const char* name);

// The same, the empty text for none.
Core::MString GetTargetSetting(const NodeRef& target, const char* name);
