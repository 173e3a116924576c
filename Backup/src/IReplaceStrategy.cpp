#include "IReplaceStrategy.h"

#include "Object/Exception.h"

#include <cerrno>

void IReplaceStrategy::CheckArguments(const Core::MPathString& path, const FileSystemRef& source,
                                      const FileSystemRef& target) {
    if (path.Length() == 0) Core::RaiseWithSystemText(81953462, "target path unknown", errno);
    if (!source.IsValid()) Core::RaiseWithSystemText(32424334, "source fs null", errno);
    if (!target.IsValid()) Core::RaiseWithSystemText(32037907, "target fs null", errno);
}
