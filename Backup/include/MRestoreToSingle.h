// "Single Folder": every file of every source folder goes into the target
// folder itself, without sub-folders.
#pragma once

#include "IRestoreToStrategy.h"

class MRestoreToSingle : public IRestoreToStrategy {
public:
    // T; an empty T raises "47965139,target path unknown".
    Core::MPathString GetTargetFolder(const Core::MPathString& target, const Core::MPathString& source) override;
};
