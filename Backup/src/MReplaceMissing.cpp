/*
 * Lets a file be written only where the target has none, leaving existing files untouched.
 */
#include "MReplaceMissing.h"

#include "Object/Exception.h"

bool MReplaceMissing::ShouldReplace(const Core::MPathString& path, FileSystemRef source, FileSystemRef target) {
    return Core::Guarded(17348136, [&] {
        CheckArguments(path, source, target);
        return !target->Exists(path);
    });
}
