/*
 * Gives the target folder itself for every source folder, so the source's folder structure is
 * dropped.
 */
#include "MRestoreToSingle.h"

#include "Object/Exception.h"


Core::MPathString MRestoreToSingle::GetTargetFolder(const Core::MPathString& target, const Core::MPathString&) {
    return Core::Guarded(91645222, [&] {
        if (target.Length() == 0) Core::Raise(47965139, "target path unknown");
        return target;
    });
}
