/*
 * Places restored files below the target by appending the source folder; one of the two paths may
 * be empty, but not both.
 */
#include "MRestoreToAlternate.h"

#include "Object/Exception.h"


Core::MPathString MRestoreToAlternate::GetTargetFolder(const Core::MPathString& target,
                                                        const Core::MPathString& source) {
    return Core::Guarded(52300159, [&] {
        if (target.Length() == 0 && source.Length() == 0) Core::Raise(47965139, "target path unknown");
        return target + source;
    });
}
