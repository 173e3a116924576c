// "None", and every restore or verify target without a replace rule: a file
// that the target already holds is never replaced.
#pragma once

#include "IReplaceStrategy.h"

class MReplaceMissing : public IReplaceStrategy {
public:
    // True only when the target does not hold P.
    bool ShouldReplace(const Core::MPathString& path, FileSystemRef source, FileSystemRef target) override;
};
