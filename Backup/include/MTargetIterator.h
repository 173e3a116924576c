// The job's targets and volumes: the file system a backup writes into, a
// verify run reads back, or a restore writes into.
//
// The targets are the children of the job's "Targets" node. A volume is one
// opening of a target; when a volume is full the runner asks for the next
// one, which is the next target or, past the last, the last target again
// (the next medium in the same drive). At every opening the iterator chooses
// the media strategy of the target's medium and, for an archive format,
// opens the archive file system on a stream of the location's file system.
// It reads the target settings "Location", "File", "Format" and "Size" and
// the job's "Settings/Compression/CompressionLevel",
// "Settings/Security/SecurityLevel" and "Settings/Security/Password".
//
// Runner's order: construct; First; per source GetReplaceStrategy,
// GetRestoreToStrategy and OpenTarget; FreeSpace and the media operations
// while copying; Next when a volume is full; CloseTarget and FinalizeMedia at
// the end. Everything runs on the job's thread; nothing takes a lock.
//
// The constructor, First, Next and OpenTarget put their own function code in
// front of every failure that leaves them (77631517, 11692904, 47102488,
// 51682395); a media operation before the first opening fails with the
// handle's "Null reference".
#pragma once

#include "ArchiveReplacement.h"
#include "FileSystemOperation.h"
#include "IDomainObject.h"
#include "IReplaceStrategy.h"
#include "IRestoreToStrategy.h"
#include "LocationMap.h"
#include "MediaObserver.h"
#include "MediaStrategy.h"

#include "IO/IFileSystem.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <cstdint>

class MTargetIterator : public Core::IObject {
public:
    using FileSystemRef = Core::MReference<Core::IFileSystem>;

    // observers: a null-terminated array (not owned, may be null) that every
    // media strategy hears. Raises "21089223,job null" for an empty job and
    // "71786780,Targets not found" for a job without "Targets".
    MTargetIterator(NodeRef job, FileSystemOperationRef operation, const Core::MString& jobPath,
                    MediaObserver* const* observers);

    // Volume 1 on the first target, opened; false when the job has no target.
    bool First();
    // Closes the volume and opens the next: the next target, or the last one
    // again. Always true.
    bool Next();
    // The current volume's file system, opened when it is not open yet.
    // Raises "42287386,target not found", "81293871,Split size cannot be
    // smaller than 6 MB" (a "Size" below 5,373,952 bytes), "41830266,no
    // location opened", "18205806,CompressionLevel level not found" and
    // "79386283,SecurityLevel not found"; the handler's failures pass.
    FileSystemRef OpenTarget();
    // Closes the volume (an archive is completed); the location stays.
    void CloseTarget();
    // The location of the volume last opened, path variables evaluated;
    // empty before the first opening.
    const Core::MString& GetLocation() const { return locationText_; }

    // An archive written into a folder goes beside the archive of its name
    // that an earlier run left (ArchiveReplacement.h). Once the run has
    // completed and its last volume is closed, PutArchivesInPlace puts every
    // volume in the place of the earlier one and removes the earlier
    // backup's later volumes; false when that failed (nothing is replaced
    // then). It raises when another run put its archive there meanwhile
    // (ArchiveReplacement::PutInPlace), which then stays. Volumes not put
    // in place are removed when the iterator goes.
    bool PutArchivesInPlace();
    // Whether the medium has no room left (at most MediaStrategy::kLeastRoom
    // free) while an earlier archive is kept beside this run's.
    bool FullBesideEarlierArchive();
    // Where the volume named path can be read now (beside its name until
    // it is put in place).
    Core::MPathString ReadableVolumePath(const Core::MPathString& path) const {
        return replacement_.ReadablePath(path);
    }

    // The drive of the location: the mount point that holds the location
    // file system's folder, or, for a device name ("sr0:/..."), the text up
    // to its ":"; empty without a location file system.
    Core::MString GetTargetDrive();
    // The bytes that may still go to the volume: the medium's free space,
    // cut to its largest file and to the split size where those apply; -1
    // without a location file system. Logs its figures to "backup.log".
    int64_t FreeSpace();
    // The strategy for a target at location whose location file system is
    // fileSystem: a "cdw://" location gets the disc
    // strategy, or the removable-media one while "config/cdw/removablefs" is
    // on ("1", "yes", "on", "set", "true" or "enable", any case); every other
    // location the plain one.
    // A disc read back (reading: a verify run's target) is read as an
    // ordinary drive, with the plain strategy.
    static MediaStrategyRef ChooseMediaStrategy(const Core::MString& location, const FileSystemRef& fileSystem,
                                                const Core::MString& jobPath, bool reading = false);
    // What FreeSpace answered last, and whether that was the medium's own
    // free space (no split size or largest file cut it).
    struct VolumeRoom {
        int64_t room = -1;
        bool mediumFree = false;
    };
    VolumeRoom LastRoom() const { return lastRoom_; }
    // Whether a next volume with room now can only end as the one before
    // did: its drive takes no new medium (the next volume is the same fixed
    // disk), the one before was ended by the medium's own free space
    // (before, as LastRoom told when it began), and now is no more than that.
    bool GainsNoRoom(const VolumeRoom& before, int64_t now);

    // The room of FreeSpace from its figures (a largest file or split size
    // of 0 or less sets no limit).
    static int64_t Room(int64_t free, int64_t largestFile, int64_t splitSize);

    // The media strategy's answers, each logged to "backup.log" first.
    bool RequestNewMedia(const Core::MString& message);
    bool MediaReady();
    bool PrepareMedia(bool format, bool erase);
    bool FinalizeMedia();

    // New strategies for the current target (TargetStrategies.h).
    RestoreToStrategyRef GetRestoreToStrategy();
    ReplaceStrategyRef GetReplaceStrategy();
    // The restore's location map (not owned; it outlives the iterator).
    void SetLocationMap(const LocationMap* locationMap) { locationMap_ = locationMap; }

private:
    // The target node at the target index; null when there is none.
    NodeRef CurrentTarget();
    FileSystemRef OpenArchive(const NodeRef& target, const Core::MString& location);
    void Drop();

    NodeRef targets_;
    NodeRef job_;
    FileSystemRef target_;
    FileSystemRef location_;
    Core::MString locationText_{""};
    FileSystemOperationRef operation_;
    MediaStrategyRef media_;
    MediaObserver* const* observers_;
    Core::MString jobPath_;
    const LocationMap* locationMap_ = nullptr;
    int targetIndex_ = 0;
    int volume_ = 0;
    int64_t splitSize_ = 0;
    VolumeRoom lastRoom_;
    // Declared last, so that it discards after the volumes' file systems went.
    ArchiveReplacement replacement_;
};

using TargetIteratorRef = Core::MReference<MTargetIterator>;
