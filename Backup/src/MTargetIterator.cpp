/*
 * Walks through a job's targets and opens each as a plain file system or as an archive volume.
 * First or Next selects the target, and OpenTarget then sets up its location, split size and media
 * strategy before the target itself. The free-space and media calls work on what OpenTarget left
 * behind, so they come after it. Archives written into a local folder may first go to a path
 * chosen by the replacement helper, and PutArchivesInPlace later gives them their final names.
 */
#include "MTargetIterator.h"

#include "EngineLog.h"
#include "EnvEvaluator.h"
#include "MBurnMediaStrategy.h"
#include "RemovableMediaStrategy.h"
#include "TargetSetting.h"
#include "TargetStrategies.h"
#include "VolumeName.h"

#include "IO/ByteSize.h"
#include "IO/IArchiveFileSystem.h"
#include "IO/IFileSystemHandler.h"
#include "IO/OpenMode.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/MountTable.h"

#include <string_view>
#include <utility>

namespace {

using FileSystemRef = MTargetIterator::FileSystemRef;

FileSystemRef FileSystemOf(const Core::MString& url) {
    return Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(url));
}

// "config/cdw/removablefs" switched on.
bool RemovableDiscSetting() {
    const Core::MString name = Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::ConfigKeys::kCdwRemovableFs;
    // Compared in lower case, so "Yes" and "TRUE" switch it on too; an absent or different value
    // leaves it off.
    const Core::MString value = Core::GetObjectRegistry()->GetString(name).LowerCase();
    for (const char* on : {"1", "yes", "on", "set", "true", "enable"})
        if (value == on) return true;
    return false;
}

struct Level {
    const char* name;
    int level;
};
constexpr Level kCompressionLevels[] = {{"None", 0}, {"Fast", 2}, {"Normal", 5}, {"Max", 9}};
constexpr Level kSecurityLevels[] = {{"None", 0}, {"Low", 2}, {"Medium", 5}, {"High", 9}};

// The names of levels as a person reads a choice: "None, Fast, Normal or Max".
template <size_t N>
std::string Choice(const Level (&levels)[N]) {
    std::string choice;
    for (size_t i = 0; i < N; ++i) {
        // With four levels, the second and third names follow a comma and the fourth follows "or".
        if (i > 0) choice += i + 1 < N ? ", " : " or ";
        choice += levels[i].name;
    }
    return choice;
}

// The level that the job's node at path names, exactly as the job settings
// write it. Without the node, or with a value that names none of levels,
// raises code with message, the setting, and what the user can do about it:
// a value passed over would write the archive without the compression or
// the encryption the job asks for. The setting comes from the job settings,
// which new jobs take from the template in the job folder.
template <size_t N>
int RequiredLevel(const NodeRef& job, const char* path, int code, const char* message, const Level (&levels)[N]) {
    const NodeRef node = job->FindNode(path, false);
    const std::string choice = Choice(levels);
    const std::string anew =
        ", or make the job anew with Create New Job, which takes it from the template \"_default.xml\" in the job folder";
    if (!node.IsValid())
        Core::Raise(code, std::string(message) + ": the job has no setting \"" + path + "\"; add it to the job (" +
                              choice + ")" + anew);
    const Core::MString value = node->GetValue();
    for (const Level& level : levels)
        if (value == level.name) return level.level;
    Core::Raise(code, std::string(message) + ": the job's setting \"" + path + "\" is \"" + std::string(value.view()) +
                          "\", which names no level; set it to " + choice + anew);
}

// Whether an archive opened with mode at location is written into a folder
// of the local file system.
bool WritesIntoFolder(const Core::MString& location, const Core::MString& mode) {
    if (mode.Pos('r') > 0 || mode.Pos('w') == 0) return false;
    const Core::MString lower = location.LowerCase();
    return lower.Pos(Core::MString("file://")) == 1 || lower.Pos(Core::MString("://")) == 0;
}

}  // namespace

// The observers are a list ended by a null pointer, or null for none. Only the pointer to the list
// is kept, and OpenTarget reads it each time it opens a target, so the list must live as long as
// targets are being opened.
MTargetIterator::MTargetIterator(NodeRef job, FileSystemOperationRef operation, const Core::MString& jobPath,
                                 MediaObserver* const* observers)
    : job_(std::move(job)), operation_(std::move(operation)), observers_(observers), jobPath_(jobPath) {
    Core::Guarded(77631517, [&] {
        if (!job_.IsValid()) Core::Raise(21089223, "job null");
        targets_ = job_->FindNode("Targets", false);
        if (!targets_.IsValid()) Core::Raise(71786780, "Targets not found");
    });
}

// Lets go of both file systems without closing them; Next therefore closes the target before it
// calls this.
void MTargetIterator::Drop() {
    target_ = FileSystemRef();
    location_ = FileSystemRef();
}

// Starts again at volume 1 of the first target; false means that the job lists no targets.
bool MTargetIterator::First() {
    return Core::Guarded(11692904, [&] {
        volume_ = 1;
        Drop();
        targetIndex_ = 0;
        if (targets_->GetChildCount() == 0) return false;
        OpenTarget();
        return true;
    });
}

// Moves to the next target, or stays on the last one with a higher volume number. With two
// targets, volume 1 goes to the first, volume 2 to the second, and volume 3 to the second again.
// It never answers false: it opens a target or raises, so the caller must decide when to stop.
bool MTargetIterator::Next() {
    return Core::Guarded(47102488, [&] {
        ++volume_;
        if (target_.IsValid()) target_->Close();
        Drop();
        if (targetIndex_ < targets_->GetChildCount() - 1) {
            ++targetIndex_;
        } else if (!CurrentTarget().IsValid()) {
            Core::Raise(97718767, "target not found");
        }
        OpenTarget();
        return true;
    });
}

// Gives an invalid node when the index lies past the last target, as with an empty list, so
// callers test it before use.
NodeRef MTargetIterator::CurrentTarget() {
    return targetIndex_ < targets_->GetChildCount() ? targets_->GetChild(targetIndex_) : NodeRef();
}

MTargetIterator::FileSystemRef MTargetIterator::OpenTarget() {
    return Core::Guarded(51682395, [&] {
        // Repeated calls return the target already open; Drop or CloseTarget must clear it before
        // anything is opened anew.
        if (target_.IsValid()) return target_;
        if (!job_.IsValid()) Core::Raise(64617936, "job is null");
        const NodeRef target = CurrentTarget();
        if (!target.IsValid()) Core::Raise(42287386, "target not found");

        const Core::MString location = GetEnvEvaluator().Evaluate(GetTargetSetting(target, "Location"));
        // A disc that a verify run reads back is read through the disc's own
        // file system: its names ("sr0:/backup.cwa") are no local paths.
        location_ = FileSystemOf(location);
        locationText_ = location;

        // Reset for each target so that a limit from the one before does not carry over. It stays
        // 0 when the size is absent or "auto", which Room takes as no limit.
        splitSize_ = 0;
        if (const std::optional<Core::MString> size = FindTargetSetting(target, "Size"); size && *size != "auto") {
            splitSize_ = Core::s2b(*size);
            if (splitSize_ < MediaStrategy::kLeastRoom)
                Core::Raise(81293871, "Split size cannot be smaller than 6 MB");
        }
        // The strategy is made anew with each opening, so the observers have to be added to it
        // again every time.
        media_ = ChooseMediaStrategy(location, location_, jobPath_, operation_->GetTargetMode().Pos(Core::MString("r")) > 0);
        for (MediaObserver* const* observer = observers_; observer && *observer; ++observer)
            media_->AddObserver(*observer);

        const std::optional<Core::MString> format = FindTargetSetting(target, "Format");
        if (!format || *format == "NATIVE") {
            // A plain copy: the location itself, read afresh (a disc stays a disc here).
            target_ = FileSystemOf(GetEnvEvaluator().Evaluate(GetTargetSetting(target, "Location")));
            // Links that someone planted below the folder written into are
            // never written through. A restore to the original places is
            // confined file by file, below the backed-up location that holds
            // it (MFileSystemIterator).
            const Core::MString mode = operation_->GetTargetMode();
            if (mode.Pos('r') == 0 && GetTargetSetting(target, "TargetType") != "Original Location")
                target_->Command(Core::MString(Core::kConfineWritesCommand), Core::MString(target_->GetPath()));
            return target_;
        }
        target_ = OpenArchive(target, location);
        return target_;
    });
}

MediaStrategyRef MTargetIterator::ChooseMediaStrategy(const Core::MString& location, const FileSystemRef& fileSystem,
                                                     const Core::MString& jobPath, bool reading) {
    if (reading || location.Pos(Core::MString("cdw://")) == 0) return MediaStrategyRef(new MediaStrategy(fileSystem));
    if (RemovableDiscSetting()) return MediaStrategyRef(new RemovableMediaStrategy(fileSystem, jobPath));
    return MediaStrategyRef(new MBurnMediaStrategy(fileSystem, jobPath));
}

// Opens one volume of an archive: the file name comes from the target's setting and the current
// volume number, the stream from the location, and the archive format is laid over that stream.
MTargetIterator::FileSystemRef MTargetIterator::OpenArchive(const NodeRef& target, const Core::MString& location) {
    if (!location_.IsValid()) Core::Raise(41830266, "no location opened");
    const Core::MString format = GetTargetSetting(target, "Format");
    Core::MReference<IArchiveFileSystem> archive(FileSystemOf(format.LowerCase() + "://"));
    const Core::MPathString file =
        VolumeFileName(Core::MPathString(GetEnvEvaluator().Evaluate(GetTargetSetting(target, "File"))), volume_);
    // Both levels are checked before anything is opened or replaced: a job
    // that names no level it can write leaves the earlier backup as it is.
    const int compression = RequiredLevel(job_, "Settings/Compression/CompressionLevel", 18205806,
                                          "CompressionLevel level not found", kCompressionLevels);
    const int encryption =
        RequiredLevel(job_, "Settings/Security/SecurityLevel", 79386283, "SecurityLevel not found", kSecurityLevels);
    const Core::MString mode = operation_->GetTargetMode();
    Core::MPathString path = Core::MPathString(location) + file;
    const bool beside = WritesIntoFolder(location, mode);
    // The path may now differ from the final name, so an earlier archive can be kept until
    // PutArchivesInPlace runs.
    if (beside) path = replacement_.WritePath(location_, path);
    // An encrypted archive holds values derived from its password.
    Core::MString fileMode = encryption > 0 ? Core::OwnerOnlyMode(mode) : mode;
    // Adjusts only the mode of the underlying stream; the archive layer below still gets the
    // operation's own mode.
    if (beside) fileMode = ArchiveReplacement::WriteMode(fileMode);
    archive->OpenArchive(location_->OpenStream(path, fileMode), mode);
    archive->SetCompression(compression);
    archive->SetEncryption(encryption);
    const NodeRef password = job_->FindNode("Settings/Security/Password", false);
    // A password kept in the job is passed on only when the security level is above 0, so the
    // level "None" leaves it unused.
    if (password.IsValid() && password->GetValue().Length() > 0 && encryption > 0)
        archive->SetPassword(password->GetValue());
    return FileSystemRef(archive);
}

// Keeps the location, the media strategy and the volume number. Free space can still be asked for
// afterwards, and OpenTarget would open the same volume again.
void MTargetIterator::CloseTarget() {
    if (target_.IsValid()) target_->Close();
    target_ = FileSystemRef();
}

// Builds the final names from the current target, so it must run while the iterator still stands
// on the target that was written. The names are put together as in OpenArchive, from location,
// file and volume number; a change to one place needs the same change in the other, or the
// archives end up under other names.
bool MTargetIterator::PutArchivesInPlace() {
    return Core::Guarded(30471631, [&] {
        const NodeRef target = CurrentTarget();
        const Core::MString location = target.IsValid() ? GetEnvEvaluator().Evaluate(GetTargetSetting(target, "Location"))
                                                         : Core::MString("");
        const Core::MPathString file(target.IsValid() ? GetEnvEvaluator().Evaluate(GetTargetSetting(target, "File"))
                                                      : Core::MString(""));
        return replacement_.PutInPlace(
            [&](int volume) { return Core::MPathString(location) + VolumeFileName(file, volume); });
    });
}

// Tells whether the medium is nearly full while an earlier archive is still kept on it. A negative
// free space means that the amount is unknown and does not count as full.
bool MTargetIterator::FullBesideEarlierArchive() {
    if (!replacement_.KeepsEarlierArchive() || !media_.IsValid()) return false;
    const int64_t free = media_->FreeSpace();
    return free >= 0 && free <= MediaStrategy::kLeastRoom;
}

Core::MString MTargetIterator::GetTargetDrive() {
    if (!location_.IsValid()) return Core::MString("");
    const Core::MPathString folder = location_->GetPath();
    // Paths that do not begin with a slash, such as those on a disc, name their drive themselves.
    // For a local folder the mount point is looked up: "/mnt/usb/backup" gives "/mnt/usb" when a
    // medium is mounted there.
    if (!folder.view().starts_with('/')) return folder.Drive();
    using namespace Core::Platform;
    return Core::MString(MountOf(folder.view(), ReadMountTable()).mountPoint.c_str());
}

// Takes the smallest of the free space and the limits above 0. With 700 free, no largest file (-1)
// and a split size of 100 the result is 100. An unknown free space of -1 stays -1, since no
// positive limit is smaller.
int64_t MTargetIterator::Room(int64_t free, int64_t largestFile, int64_t splitSize) {
    int64_t room = free;
    if (largestFile > 0 && largestFile < room) room = largestFile;
    if (splitSize > 0 && splitSize < room) room = splitSize;
    return room;
}

// Works out how large the next volume may become, or -1 when no location is open. The result is
// also remembered in lastRoom_, so each call overwrites the figure of the one before.
int64_t MTargetIterator::FreeSpace() {
    if (!location_.IsValid()) return -1;
    const int64_t free = media_->FreeSpace();
    const int64_t largest = media_->MaxFileSize();
    Logger& log = Logger::GetInstance();
    log.Log("FreeSpace - free=%lld, max_file=%lld, split_size=%lld", static_cast<long long>(free),
            static_cast<long long>(largest), static_cast<long long>(splitSize_));
    const int64_t room = Room(free, largest, splitSize_);
    // The flag records whether the medium's free space set the limit, rather than the file
    // system's largest file or the split size; GainsNoRoom depends on that difference.
    lastRoom_ = VolumeRoom{room, room == free};
    log.Log("FreeSpace - returned value is %lld", static_cast<long long>(room));
    return room;
}

// Tells whether going on to another volume would be pointless. If a full disk set the limit and
// has no more room now than before, a further volume meets the same limit, unless the strategy can
// take new media. If a split size of 100 set it, the next volume simply gets another 100, so the
// answer is false.
bool MTargetIterator::GainsNoRoom(const VolumeRoom& before, int64_t now) {
    if (!before.mediumFree || now > before.room || !media_.IsValid()) return false;
    return !media_->TakesNewMedia(GetTargetDrive());
}

// This and the three calls below pass straight to the strategy that OpenTarget chose, so a target
// must have been opened before. Closing the target does not take the strategy away.
bool MTargetIterator::RequestNewMedia(const Core::MString& message) {
    Logger::GetInstance().Log("Request New Media");
    return media_->RequestNewMedia(GetTargetDrive(), message);
}

bool MTargetIterator::MediaReady() {
    Logger::GetInstance().Log("Mediaready");
    return media_->MediaReady();
}

bool MTargetIterator::PrepareMedia(bool format, bool erase) {
    Logger::GetInstance().Log("Prepare Media%s%s", format ? ", Format" : "", erase ? ", Erase" : "");
    return media_->PrepareMedia(format, erase);
}

bool MTargetIterator::FinalizeMedia() {
    Logger::GetInstance().Log("Finalize Media");
    return media_->FinalizeMedia();
}

// Both strategies are made from the settings of the current target at each call, so one fetched
// earlier does not follow when Next moves to another target.
RestoreToStrategyRef MTargetIterator::GetRestoreToStrategy() { return MakeRestoreToStrategy(CurrentTarget(), locationMap_); }

ReplaceStrategyRef MTargetIterator::GetReplaceStrategy() { return MakeReplaceStrategy(CurrentTarget()); }
