/*
 * Picks the strategies of a restore from the target node's settings: where files go, and what
 * happens to files already there. Each maker has a default for a missing setting and raises an
 * error for a value it does not know, so a misspelt setting stops the restore instead of choosing
 * a behaviour silently.
 */
#include "TargetStrategies.h"

#include "MReplaceAll.h"
#include "MReplaceMissing.h"
#include "MReplaceOlder.h"
#include "MRestoreToAlternate.h"
#include "MRestoreToOriginal.h"
#include "MRestoreToSingle.h"
#include "RunFlags.h"
#include "TargetSetting.h"

#include "Object/Exception.h"


RestoreToStrategyRef MakeRestoreToStrategy(const NodeRef& target, const LocationMap* locationMap) {
    return Core::Guarded(26042397, [&]() -> RestoreToStrategyRef {
        const std::optional<Core::MString> setting = FindTargetSetting(target, "TargetType");
        if (!setting) return RestoreToStrategyRef(new MRestoreToAlternate);
        const Core::MString& type = *setting;
        // Without a location map this value matches nothing below and ends in the "target type
        // unknown" error. The run flag is set only when the original-location strategy is really
        // chosen.
        if (type == "Original Location" && locationMap) {
            GetRunFlags().restoreToOriginal = true;
            return RestoreToStrategyRef(new MRestoreToOriginal(locationMap));
        }
        if (type == "Single Folder") return RestoreToStrategyRef(new MRestoreToSingle);
        if (type == "Alternate Location") return RestoreToStrategyRef(new MRestoreToAlternate);
        Core::Raise(46988145, "target type unknown");
    });
}

ReplaceStrategyRef MakeReplaceStrategy(const NodeRef& target) {
    return Core::Guarded(71793329, [&]() -> ReplaceStrategyRef {
        const std::optional<Core::MString> setting = FindTargetSetting(target, "Replace");
        // Only a missing setting or "None" takes the default; a setting that is present but empty
        // is raised as unknown.
        if (!setting || *setting == "None") return ReplaceStrategyRef(new MReplaceMissing);
        const Core::MString& value = *setting;
        if (value == "Older") return ReplaceStrategyRef(new MReplaceOlder);
        if (value == "All") return ReplaceStrategyRef(new MReplaceAll);
        Core::Raise(83500806, "replace type unknown");
    });
}
