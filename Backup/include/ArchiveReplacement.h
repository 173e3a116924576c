// The archives of a backup into a folder, each written beside the archive of
// the same name that an earlier run left, and put in its place only once the
// run has completed: a run that fails or is stopped leaves the earlier
// backup whole and removes what it wrote itself.
//
//     ArchiveReplacement replacement;
//     const MPathString path = replacement.WritePath(location, finalPath);  // open the volume at path
//     ...every volume...
//     replacement.PutInPlace();   // when the run completed; else the destructor discards
//
// The location file system does the renaming (kPutInPlaceCommand,
// IO/IFileSystem.h), so that an archive stored in parts moves whole. Used on
// the job's thread only.
#pragma once

#include "IO/IFileSystem.h"
#include "IO/MPathString.h"
#include "Object/MReference.h"

#include <cstddef>
#include <vector>

class ArchiveReplacement {
public:
    using FileSystemRef = Core::MReference<Core::IFileSystem>;

    ArchiveReplacement() = default;
    // Discards every volume not put in place.
    ~ArchiveReplacement();
    ArchiveReplacement(const ArchiveReplacement&) = delete;
    ArchiveReplacement& operator=(const ArchiveReplacement&) = delete;

    // Where the volume whose name is finalPath on location is written: beside
    // it, under its name with kReplacementSuffix. Notes whether an earlier
    // archive of that name is there.
    Core::MPathString WritePath(const FileSystemRef& location, const Core::MPathString& finalPath);
    // The path a volume of finalPath can be read at now: where it is written
    // while it waits to be put in place, else finalPath itself.
    Core::MPathString ReadablePath(const Core::MPathString& finalPath) const;
    // Whether this run keeps an earlier archive in place beside its own.
    bool KeepsEarlierArchive() const;

    // Renames every volume over its name, first to last; laterVolumes(n)
    // names volume n of a location, so that volumes of an earlier, longer
    // backup after the last one written go too. False when a volume could
    // not be put in place (the others are then discarded).
    template <class VolumeName>
    bool PutInPlace(VolumeName laterVolumes);
    // Removes every volume written that is not in place yet.
    void Discard();

private:
    struct Volume {
        FileSystemRef location;
        Core::MPathString finalPath;
        bool replacesEarlier = false;
    };
    bool PutVolumeInPlace(const Volume& volume);
    void RemoveIfThere(const FileSystemRef& location, const Core::MPathString& path);

    std::vector<Volume> volumes_;
};

template <class VolumeName>
bool ArchiveReplacement::PutInPlace(VolumeName laterVolumes) {
    for (size_t at = 0; at < volumes_.size(); ++at) {
        if (PutVolumeInPlace(volumes_[at])) continue;
        volumes_.erase(volumes_.begin(), volumes_.begin() + static_cast<std::ptrdiff_t>(at));
        Discard();
        return false;
    }
    if (!volumes_.empty()) {
        // The volumes of the earlier backup beyond this one's last.
        const Volume& last = volumes_.back();
        for (int volume = static_cast<int>(volumes_.size()) + 1;; ++volume) {
            const Core::MPathString later = laterVolumes(volume);
            if (later == last.finalPath || !last.location->Exists(later)) break;
            RemoveIfThere(last.location, later);
        }
    }
    volumes_.clear();
    return true;
}
