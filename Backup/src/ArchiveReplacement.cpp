#include "ArchiveReplacement.h"

#include "Object/Exception.h"

namespace {

Core::MPathString BesideName(const Core::MPathString& finalPath) {
    return Core::MPathString(Core::MString(finalPath) + Core::MString(Core::kReplacementSuffix));
}

}  // namespace

ArchiveReplacement::~ArchiveReplacement() { Discard(); }

Core::MPathString ArchiveReplacement::WritePath(const FileSystemRef& location, const Core::MPathString& finalPath) {
    bool known = false;
    for (const Volume& volume : volumes_) known = known || volume.finalPath == finalPath;
    if (!known) volumes_.push_back(Volume{location, finalPath, location->Exists(finalPath)});
    return BesideName(finalPath);
}

Core::MPathString ArchiveReplacement::ReadablePath(const Core::MPathString& finalPath) const {
    for (const Volume& volume : volumes_)
        if (volume.finalPath == finalPath) return BesideName(finalPath);
    return finalPath;
}

bool ArchiveReplacement::KeepsEarlierArchive() const {
    for (const Volume& volume : volumes_)
        if (volume.replacesEarlier) return true;
    return false;
}

bool ArchiveReplacement::PutVolumeInPlace(const Volume& volume) {
    bool done = false;
    Core::GuardedNoThrow(30471628, [&] {
        done = volume.location->Command(Core::MString(Core::kPutInPlaceCommand), Core::MString(volume.finalPath)) ==
               Core::MString("1");
    });
    return done;
}

void ArchiveReplacement::RemoveIfThere(const FileSystemRef& location, const Core::MPathString& path) {
    Core::GuardedNoThrow(30471629, [&] { location->Delete(path); });
}

void ArchiveReplacement::Discard() {
    for (const Volume& volume : volumes_)
        Core::GuardedNoThrow(30471630, [&] {
            volume.location->Command(Core::MString(Core::kDiscardReplacementCommand), Core::MString(volume.finalPath));
        });
    volumes_.clear();
}
