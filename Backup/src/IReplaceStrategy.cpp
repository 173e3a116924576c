#include "IReplaceStrategy.h"

#include "Object/Exception.h"


void IReplaceStrategy::CheckArguments(const Core::MPathString& path, const FileSystemRef& source,
                                      const FileSystemRef& target) {
    if (path.Length() == 0) Core::Raise(81953462, "target path unknown");
    if (!source.IsValid()) Core::Raise(32424334, "source fs null");
    if (!target.IsValid()) Core::Raise(32037907, "target fs null");
}
