#include "TargetStrategies.h"

#include "MReplaceAll.h"
#include "MReplaceMissing.h"
#include "MReplaceOlder.h"
#include "MRestoreToAlternate.h"
#include "MRestoreToOriginal.h"
#include "MRestoreToSingle.h"
#include "RunFlags.h"

#include "Object/Exception.h"

#include <cerrno>

namespace {

// The value of the target's direct child name; none when there is no target
// or no such child.
bool Setting(const NodeRef& target, const char* name, Core::MString& value) {
    if (!target.IsValid()) return false;
    NodeRef child = target->FindChild(name);
    if (!child.IsValid()) return false;
    value = child->GetValue();
    return true;
}

}  // namespace

RestoreToStrategyRef MakeRestoreToStrategy(const NodeRef& target, const LocationMap* locationMap) {
    return Core::Guarded(26042397, [&]() -> RestoreToStrategyRef {
        Core::MString type;
        if (!Setting(target, "TargetType", type)) return RestoreToStrategyRef(new MRestoreToAlternate);
        if (type == "Original Location" && locationMap) {
            GetRunFlags().restoreToOriginal = true;
            return RestoreToStrategyRef(new MRestoreToOriginal(locationMap));
        }
        if (type == "Single Folder") return RestoreToStrategyRef(new MRestoreToSingle);
        if (type == "Alternate Location") return RestoreToStrategyRef(new MRestoreToAlternate);
        Core::RaiseWithSystemText(46988145, "target type unknown", errno);
    });
}

ReplaceStrategyRef MakeReplaceStrategy(const NodeRef& target) {
    return Core::Guarded(71793329, [&]() -> ReplaceStrategyRef {
        Core::MString value;
        if (!Setting(target, "Replace", value) || value == "None") return ReplaceStrategyRef(new MReplaceMissing);
        if (value == "Older") return ReplaceStrategyRef(new MReplaceOlder);
        if (value == "All") return ReplaceStrategyRef(new MReplaceAll);
        Core::RaiseWithSystemText(83500806, "replace type unknown", errno);
    });
}
