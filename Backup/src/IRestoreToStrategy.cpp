#include "IRestoreToStrategy.h"

#include "ArchiveName.h"

Core::MPathString IRestoreToStrategy::GetTargetPath(const Core::MPathString& target, const Core::MPathString& source,
                                                    const Core::MString& name) {
    const Core::MPathString folder = GetTargetFolder(target, ArchiveName::Folder(source));
    return Core::MPathString(folder.Folder() + ArchiveName::Entry(name));
}
