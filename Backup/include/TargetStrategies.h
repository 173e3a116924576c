// The restore-to and replace strategies that a target's settings choose. The
// target is the job's node below "Targets" (null when the job has none); its
// direct children "TargetType" and "Replace" decide, compared exactly:
//
//   "TargetType"  missing or "Alternate Location"  MRestoreToAlternate
//                 "Single Folder"                   MRestoreToSingle
//                 "Original Location"               MRestoreToOriginal (needs
//                                                   the restore's location map)
//   "Replace"     missing or "None"                 MReplaceMissing
//                 "Older"                           MReplaceOlder
//                 "All"                             MReplaceAll
//
// Each call makes a new strategy.
#pragma once

#include "IDomainObject.h"
#include "IReplaceStrategy.h"
#include "IRestoreToStrategy.h"
#include "LocationMap.h"

// Any other type, and "Original Location" without a map, raises "46988145,
// target type unknown". An original-location strategy sets the run flag
// restoreToOriginal for the rest of the process.
RestoreToStrategyRef MakeRestoreToStrategy(const NodeRef& target, const LocationMap* locationMap);

// Any other value raises "83500806,replace type unknown".
ReplaceStrategyRef MakeReplaceStrategy(const NodeRef& target);
