#include "MRestoreToSingle.h"

#include "Object/Exception.h"

#include <cerrno>

Core::MPathString MRestoreToSingle::GetTargetFolder(const Core::MPathString& target, const Core::MPathString&) {
    return Core::Guarded(91645222, [&] {
        if (target.Length() == 0) Core::RaiseWithSystemText(47965139, "target path unknown", errno);
        return target;
    });
}
