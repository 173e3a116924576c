// The archives of a backup into a folder, each written beside the archive of
// the same name that an earlier run left, and put in its place only once the
// run has completed: a run that fails or is stopped leaves the earlier
// backup whole and removes what it wrote itself.
//
//     ArchiveReplacement replacement;
//     const MPathString path = replacement.WritePath(location, finalPath);  // open the volume at path, in WriteMode
//     ...every volume...
//     replacement.PutInPlace(...);   // when the run completed; else the destructor discards
//
// Each run writes under a name of its own, "<name>.<six letters>.new",
// opened so that it fails where the name is taken: two runs that no job lock
// keeps apart (two users, two machines on one shared folder) never write one
// file. The one that puts its archive in place last while the archive it
// found at the start is still there wins; the other fails and leaves the
// winner's archive as it is. The location file system does the renaming
// (kPutInPlaceCommand, IO/IFileSystem.h), so that an archive stored in parts
// moves whole. Used on the job's thread only.
#pragma once

#include "IO/IFileSystem.h"
#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "Object/MReference.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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
    // it, under a name of this run's own (the same for every call with that
    // finalPath). Notes the earlier archive of that name, if one is there.
    Core::MPathString WritePath(const FileSystemRef& location, const Core::MPathString& finalPath);
    // The open mode for a WritePath: mode with "o" taken out, so that the
    // open fails rather than write into a file that is there already.
    static Core::MString WriteMode(const Core::MString& mode);
    // The path a volume of finalPath can be read at now: where it is written
    // while it waits to be put in place, else finalPath itself.
    Core::MPathString ReadablePath(const Core::MPathString& finalPath) const;
    // Whether this run keeps an earlier archive in place beside its own.
    bool KeepsEarlierArchive() const;

    // Renames every volume over its name, first to last; laterVolumes(n)
    // names volume n of a location, so that volumes of an earlier, longer
    // backup after the last one written go too. False when a volume could
    // not be put in place (the others are then discarded). Raises "Another
    // run put its backup in place meanwhile: " and the name (30471633) when
    // the archive there is no longer the one this run found, or when, right
    // after the rename, it is not the one this run wrote: this run's own
    // volumes are then discarded and the other run's archive stays.
    template <class VolumeName>
    bool PutInPlace(VolumeName laterVolumes);
    // Removes every volume written that is not in place yet.
    void Discard();

private:
    // What tells one archive file from another: its size and last-write time.
    struct Identity {
        int64_t size = 0;
        uint64_t lastWrite = 0;
        bool operator==(const Identity&) const = default;
    };
    struct Volume {
        FileSystemRef location;
        Core::MPathString finalPath;
        Core::MPathString writePath;
        std::optional<Identity> earlier;  // the archive found at finalPath
    };
    enum class Outcome { Done, Failed, Lost };
    Outcome PutVolumeInPlace(const Volume& volume);
    void RemoveIfThere(const FileSystemRef& location, const Core::MPathString& path);
    static std::optional<Identity> IdentityOf(const FileSystemRef& location, const Core::MPathString& path);

    std::vector<Volume> volumes_;
};

template <class VolumeName>
bool ArchiveReplacement::PutInPlace(VolumeName laterVolumes) {
    for (size_t at = 0; at < volumes_.size(); ++at) {
        const Outcome outcome = PutVolumeInPlace(volumes_[at]);
        if (outcome == Outcome::Done) continue;
        const Core::MPathString lostName = volumes_[at].finalPath;
        volumes_.erase(volumes_.begin(), volumes_.begin() + static_cast<std::ptrdiff_t>(at));
        Discard();
        if (outcome == Outcome::Lost)
            Core::Raise(30471633, "Another run put its backup in place meanwhile: " + std::string(lostName.view()));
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
