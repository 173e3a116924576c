/*
 * Looks up named children of a target node; FindTargetSetting keeps a missing child apart from an
 * empty value, while GetTargetSetting answers empty text for both.
 */
#include "TargetSetting.h"

std::optional<Core::MString> FindTargetSetting(const NodeRef& target, const char* name) {
    if (!target.IsValid()) return std::nullopt;
    const NodeRef child = target->FindChild(name);
    if (!child.IsValid()) return std::nullopt;
    return child->GetValue();
}

Core::MString GetTargetSetting(const NodeRef& target, const char* name) {
    return FindTargetSetting(target, name).value_or(Core::MString(""));
}
