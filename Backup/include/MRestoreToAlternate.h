// "Alternate Location", and every target without a restore type (every
// backup): each source folder is rebuilt, with its full path, below the
// target folder.
#pragma once

#include "IRestoreToStrategy.h"

class MRestoreToAlternate : public IRestoreToStrategy {
public:
    // T joined with S; both empty raises "47965139,target path unknown".
    Core::MPathString GetTargetFolder(const Core::MPathString& target, const Core::MPathString& source) override;
};
