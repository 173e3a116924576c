#include "MReplaceOlder.h"

#include "Object/Exception.h"

namespace {

// Moves target onto the entry named name in folder; false when none is listed.
bool FindEntry(Core::IFileSystem& target, const Core::MPathString& folder, const Core::MString& name) {
    target.Open(folder, "");
    for (bool more = target.First(); more; more = target.Next())
        if (target.GetName() == name) return true;
    return false;
}

}  // namespace

bool MReplaceOlder::ShouldReplace(const Core::MPathString& path, FileSystemRef source, FileSystemRef target) {
    return Core::Guarded(11819097, [&] {
        CheckArguments(path, source, target);
        if (!target->Exists(path)) return true;
        const Core::MPathString saved = target->GetPath();
        bool newer = false;
        if (FindEntry(*target, path.Parent(), path.File())) {
            Core::MFileTime created, accessed, targetWritten, sourceWritten;
            target->GetTimes(created, accessed, targetWritten);
            source->GetTimes(created, accessed, sourceWritten);
            newer = sourceWritten > targetWritten;
        }
        target->Open(saved, "");
        return newer;
    });
}
