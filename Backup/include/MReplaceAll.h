// "All": every file is written over what the target holds.
#pragma once

#include "IReplaceStrategy.h"

class MReplaceAll : public IReplaceStrategy {
public:
    bool ShouldReplace(const Core::MPathString& path, FileSystemRef source, FileSystemRef target) override;
};
