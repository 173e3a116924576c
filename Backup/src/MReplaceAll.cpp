/*
 * Answers yes whether or not the target already holds the file, once CheckArguments has accepted
 * the arguments.
 */
#include "MReplaceAll.h"

#include "Object/Exception.h"

bool MReplaceAll::ShouldReplace(const Core::MPathString& path, FileSystemRef source, FileSystemRef target) {
    return Core::Guarded(10010202, [&] {
        CheckArguments(path, source, target);
        return true;
    });
}
