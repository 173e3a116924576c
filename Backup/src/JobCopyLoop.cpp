// The copy loop: every source of the job, every entry its walk yields, the
// operation stepped block by block; the status and the user's answers; the
// location map, the continuation of split backups and full volumes.
#include "JobRun.h"

#include "EngineFolders.h"
#include "IO/BackupUrl.h"
#include "IO/IArchiveFileSystem.h"
#include "IO/IFileSystemHandler.h"
#include "IO/IWritesBehind.h"
#include "IO/MURLString.h"
#include "JobRunText.h"
#include "JobStatusFiles.h"
#include "LeftOutEntries.h"
#include "MFileSystemIterator.h"
#include "SourceIterator.h"
#include "MTargetIterator.h"
#include "Object/Exception.h"
#include "Platform/System.h"
#include "RunFlags.h"
#include "StopRequest.h"
#include "TargetMetadata.h"
#include "VerifyVolume.h"
#include "VolumeName.h"
#include "WatchDog.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

using Core::MPathString;
using Core::MString;

namespace {

// The failure text with surrounding blanks and line ends dropped.
MString TrimmedMessage(const std::string& message) { return MString(message.c_str()).Trim(); }

// Archive entry names keep no leading "/" where the paths of the backed-up
// sources have one: a file continued across volumes is the same place
// whatever leading separators either side has.
bool SamePlace(const MString& a, const MString& b) {
    std::string_view left = a.view();
    std::string_view right = b.view();
    while (!left.empty() && left.front() == '/') left.remove_prefix(1);
    while (!right.empty() && right.front() == '/') right.remove_prefix(1);
    return left == right;
}

// A failure's text that names the entry it befell: as it is when it names the
// entry or its target already, else with the entry after it.
MString NamingTheEntry(const MString& text, const MString& entry, const MString& targetPath) {
    const std::string_view view = text.view();
    if (entry.Length() == 0 || view.find(entry.view()) != std::string_view::npos ||
        (targetPath.Length() > 0 && view.find(targetPath.view()) != std::string_view::npos))
        return text;
    return text + MString(" (entry ") + entry + MString(")");
}

// The code of the warning that names a file a restore could not write.
constexpr int kNotRestoredCode = 16482093;

const MString kCopyingTask("Copying Files");
const MString kVerifyingTask("Verifying Files");
// How long after one look at the action file the next one is due.
constexpr uint32_t kAnswerPauseMs = 50;
// How long after one turn of the event loop the next one is due: the form's
// own timers run no faster than every 100 ms.
constexpr uint32_t kMessagesPauseMs = 50;

// Whether a failure's chain holds the target's refused write (a full disk
// among others): the run then fails as one that cannot write its target.
bool IsTargetWriteFailure(const std::string& message) { return message.find("46228652") != std::string::npos; }

bool IsBackupRun() {
    const RunFlags& flags = GetRunFlags();
    return !flags.restoreRun && !flags.verifyRun;
}

// The file system at url when it opens there and lists an entry (a backup's
// root holds at least its reserved folder); the empty handle when it fails
// to open or lists nothing, as a folder that is not there or a file that the
// local file system does not open as a folder.
Core::MReference<Core::IFileSystem> ListingAt(const MString& url) {
    try {
        Core::MReference<Core::IFileSystem> opened = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(url));
        if (opened->First()) return opened;
    } catch (const Core::Exception&) {
        // nothing there: the caller looks elsewhere
    }
    return {};
}

// The local path of the archive file whose root url names ("cwa:///b/x.cwa",
// "cwa://file:///b/x.cwa"); none for a folder or a file of another scheme.
std::optional<std::string> LocalArchivePath(const MString& url) {
    std::string_view text = url.view();
    for (std::string_view scheme : {"cwa://", "file://"})
        if (text.size() >= scheme.size() && MString(text.substr(0, scheme.size())).LowerCase() == MString(scheme))
            text.remove_prefix(scheme.size());
    if (!text.starts_with('/') || text.find("://") != std::string_view::npos || url.view() == text) return std::nullopt;
    return std::string(text);
}

}  // namespace

bool JobRun::VolumeHasRoom() const {
    const RunFlags& flags = GetRunFlags();
    return freeSpace_ > kLowSpaceLimit || flags.restoreRun || flags.verifyRun;
}

void JobRun::CopyLoop() {
    Caption("Main Loop");
    locationMap_ = std::make_unique<LocationMap>();
    const bool fromBackup = job_->FindNode(MString("From"), false).IsValid();
    if (fromBackup) ResolveFrom();
    if (hasSource_ && hasTarget_ && fromBackup) Core::Guarded(20003644, [&] { ReadRestoreMap(); });
    if (!fromBackup && !GetRunFlags().verifyRun) Core::Guarded(64381742, [&] { BuildBackupMap(); });
    if (!fromBackup && IsBackupRun()) RefuseBackupOfNothing();
    Core::Guarded(10189468, [&] { hasSource_ = sources_->First(); });
    resumeFile_ = continueFile_ = "";
    resumePosition_ = continuePosition_ = 0;
    lastWritten_ = 0;
    locationMapVolume_ = 0;

    Core::Guarded(94030835, [&] {
        PrepareMedia();
        if (StopRequested()) stopState_ = 1;
        while (hasSource_ && hasTarget_ && stopState_ == 0) Core::Guarded(67973304, [&] { RunSource(); });
    });

    // F. After the last source. A target that failed reports the same
    // failure again as it closes.
    if (stopState_ == 2) {
        try {
            targets_->CloseTarget();
        } catch (const Core::Exception& failure) {
            Core::LogError(64029377, failure.Message());
        }
    }
    if (stopState_ == 0 && IsBackupRun() && filesDone_ > 0) {
        Core::Guarded(81322511, [&] {
            WriteSplitInfo(targets_->OpenTarget(), volume_, continueFile_, continuePosition_, true);
        });
        continueFile_ = "";
        volume_ += 1;
    }
}

void JobRun::ResolveFrom() {
    const MString from = GetJobValue(job_, "From");
    const std::optional<MString> root = Core::BackupRootUrl(from);
    if (!root) Core::Raise(40817263, std::string("From names no backup: '") + from.c_str() + "'");
    backupUrl_ = *root;
}

Core::MReference<Core::IFileSystem> JobRun::BackupRoot() {
    // The backup's own files lie at its root, whatever part of it is selected.
    if (!backupRoot_.IsValid()) backupRoot_ = ListingAt(backupUrl_);
    if (!backupRoot_.IsValid()) {
        // Where "From" opens nothing: the archive the current source lies in,
        // or the source folder itself.
        const MString source = sources_->GetURL();
        backupRoot_ = Core::GetFileSystemHandler()->GetFileSystem(
            Core::MURLString(Core::BackupRootUrl(source).value_or(source)));
    }
    return backupRoot_;
}

void JobRun::ReadRestoreMap() {
    try {
        locationMap_ = std::make_unique<LocationMap>(ReadLocationMap(BackupRoot()));
    } catch (const Core::Exception& failure) {
        // A map the backup holds but cannot give back (a damaged block) costs
        // no file that a restore elsewhere writes; with no map known, a
        // restore to the original places writes nowhere.
        if (!HoldsLocationMap(BackupRoot())) throw;
        Core::LogError(20003644, failure.Message());
        fileWarnings_ += 1;
        Event(EventType::Warning, 500,
              MString("Location map of the backup unreadable, no file is restored to its original location: ") +
                  TrimmedMessage(failure.Message()));
        locationMap_ = std::make_unique<LocationMap>(Core::StringList(), BackupRoot()->GetPath());
    }
    targets_->SetLocationMap(locationMap_.get());
}

void JobRun::BuildBackupMap() {
    while (hasSource_ && hasTarget_ && stopState_ == 0) {
        Caption("Creating FileSystem Iterator");
        if (auto source = OpenSource(); source.IsValid()) {
            FileSystemIteratorRef files(new MFileSystemIterator(
                source, targets_->OpenTarget(), operation_, targets_->GetRestoreToStrategy(),
                targets_->GetReplaceStrategy(), sources_->GetIncludeStrategy()));
            if (files->First()) locationMap_->Add(MString(source->GetPath() + MPathString(source->GetName())));
        }
        hasSource_ = sources_->Next();
    }
}

Core::MReference<Core::IFileSystem> JobRun::OpenSource() {
    try {
        return sources_->GetFileSystem();
    } catch (const Core::Exception& failure) {
        // One source that is not there (an unplugged drive, a folder gone)
        // keeps none of the others from being backed up; the run still fails.
        if (unopenedSources_.insert(std::string(sources_->GetURL().view())).second)
            Event(EventType::Error, ModeEventCode(mode_, 921), MString("Error: ") + TrimmedMessage(failure.Message()));
        return {};
    }
}

// A question for media that nobody answered within the job's time-out: the
// unattended run fails as one that cannot write to its target.
bool JobRun::QuestionUnanswered() {
    const UserInteraction* interaction = GetUserInteraction();
    if (interaction == nullptr || !interaction->QuestionUnanswered()) return false;
    Event(EventType::Error, 763, MString("Unable to write to target location"));
    return true;
}

void JobRun::PrepareMedia() {
    while (!targets_->MediaReady())
        if (!targets_->RequestNewMedia(MString("No media in drive."))) {
            if (QuestionUnanswered()) stopState_ = 2;
            Core::Raise(51749566, "Target media not available");
        }
    if (!targets_->PrepareMedia(false, eraseDisc_)) Core::Raise(98234784, "Failed to prepare target media");
    freeSpace_ = targets_->FreeSpace();
}

void JobRun::RunSource() {
    const RunFlags& flags = GetRunFlags();
    const bool fromBackup = job_->FindNode(MString("From"), false).IsValid();
    Caption("Creating FileSystem Iterator");
    auto source = OpenSource();
    if (!source.IsValid()) {
        hasSource_ = sources_->Next();
        return;
    }
    const MString walkRoot = WalkRoot(*source);
    TakeLeftOutBelow(*source, walkRoot);  // what earlier walks of this source noted is theirs
    Core::MReference<MFileSystemIterator> walk(new MFileSystemIterator(
        source, targets_->OpenTarget(), operation_, targets_->GetRestoreToStrategy(), targets_->GetReplaceStrategy(),
        sources_->GetIncludeStrategy()));
    if (fromBackup) walk->PassOverReservedFolder();
    const std::optional<MPathString> targetInside = TargetInsideSource();
    if (targetInside) walk->PassOver(*targetInside);
    IFileSystemIterator& files = *walk;
    if (!fromBackup && !flags.verifyRun && locationMapVolume_ != volume_)
        Core::Guarded(91299839, [&] {
            locationMapVolume_ = volume_;
            ::WriteLocationMap(targets_->OpenTarget(), *locationMap_);
        });
    if (fromBackup) Core::Guarded(66049275, [&] { ReadContinuation(); });

    bool hasFile = files.First();
    ReportFolderFailures(*walk);
    ReportLeftOut(*source, walkRoot);
    if (fromBackup) WarnOfRebuiltIndex(source);
    // What the walk met: the source's own entry comes first, when its parent
    // lists it.
    int entriesMet = 0;
    bool firstIsFolder = false;
    while (hasFile && stopState_ == 0 && VolumeHasRoom()) {
        if (++entriesMet == 1) firstIsFolder = files.GetSource()->GetAttrib().Pos('d') > 0;
        CopyFile(*walk);
        ReportWriteFailures(false);
        if (stopState_ == 0) hasFile = files.Next();
        ReportFolderFailures(*walk);
        ReportLeftOut(*source, walkRoot);
    }
    ReportWriteFailures(true);
    // A place that lists nothing below itself (a shortcut that names no
    // folder for this account, an empty registry key or mail folder) is a
    // source backed up in name only. A local folder that is empty is kept as
    // an empty folder, and one that is missing fails the run.
    if (IsBackupRun() && stopState_ == 0 && (entriesMet == 0 || (entriesMet == 1 && firstIsFolder)) &&
        Core::MURLString(sources_->GetURL()).GetType().LowerCase() != MString("file")) {
        fileWarnings_ += 1;
        Event(EventType::Warning, 500, MString("Source lists nothing: ") + sources_->GetURL());
    }
    if (targetInside && walk->MetPassedOverPlace() && !targetPassedOver_) {
        targetPassedOver_ = true;
        fileWarnings_ += 1;
        Event(EventType::Warning, 500, MString("Target inside the source passed over: ") + MString(*targetInside));
    }

    if (stopState_ != 2 && IsBackupRun() && freeSpace_ <= kLowSpaceLimit)
        VolumeFull(files);  // the same source again on the next volume
    else
        hasSource_ = sources_->Next();
}

std::optional<MPathString> JobRun::TargetInsideSource() {
    // A target that the walk would meet grows while the walk copies it.
    const Core::MURLString location(targets_->GetLocation());
    const Core::MURLString source(sources_->GetURL());
    if (location.GetType().LowerCase() != MString("file") || source.GetType().LowerCase() != MString("file"))
        return std::nullopt;
    const MPathString target = location.GetPath();
    const std::string_view below = source.GetPath().view();
    const std::string_view inside = target.view();
    const bool atOrBelow = below == "/" ? inside.starts_with('/')
                                        : inside.starts_with(below) &&
                                              (inside.size() == below.size() || inside[below.size()] == '/');
    if (below.empty() || !atOrBelow) return std::nullopt;
    return target;
}

void JobRun::ReportFolderFailures(MFileSystemIterator& walk) {
    for (const std::string& failure : walk.TakeFolderFailures()) {
        fileWarnings_ += 1;
        Event(EventType::Warning, 500, TrimmedMessage(failure));
    }
}

void JobRun::ReportLeftOut(Core::IFileSystem& source, const MString& walkRoot) {
    if (!IsBackupRun()) return;
    for (const MString& entry : TakeLeftOutBelow(source, walkRoot)) {
        fileWarnings_ += 1;
        Event(EventType::Warning, 500, MString("Left out, ") + entry);
    }
}

void JobRun::ReadContinuation() {
    SplitInfo info;
    try {
        info = ReadSplitInfo(BackupRoot());
    } catch (const Core::Exception& failure) {
        // Without it a file continued from the volume before is not known
        // as one: said, once per run.
        if (!continuationWarned_) {
            continuationWarned_ = true;
            Core::LogError(66049275, failure.Message());
            fileWarnings_ += 1;
            Event(EventType::Warning, 500,
                  MString("Continuation record of the backup unreadable: ") + TrimmedMessage(failure.Message()));
        }
    }
    if (info.part > 1) {
        continueFile_ = info.continueFile;
        continuePosition_ = info.continuePos;
    }
    if (!info.last) moreParts_ = true;
    runOnFile_ = info.nextFile;
    runOnVolume_ = info.part + 1;
}

void JobRun::CopyFile(MFileSystemIterator& files) {
    // The entry a failure is told with, and where it was to be written.
    MString entry("");
    MString targetPath("");
    try {
        Caption("Iterating FileSystem");
        auto source = files.GetSource();
        const MString currentPath = MString(source->GetPath() + MPathString(source->GetName()));
        entry = currentPath;
        // Entries before the resume point of a continued source are neither
        // counted nor copied: the earlier volume holds them. The file
        // continued from there was counted there too.
        const bool beforeResumePoint = resumeFile_.Length() > 0 && !SamePlace(resumeFile_, currentPath);
        const MString attributes = source->GetAttrib();
        if (!attributes.Pos('d') && resumeFile_.Length() == 0) filesDone_ += 1;
        if (beforeResumePoint) return;
        if (RunsOnIntoMissingVolume(currentPath)) return;

        operation_->SetMode(continueFile_.Length() > 0 && SamePlace(continueFile_, currentPath) ? MString("wa") : MString(""));
        FileSystemOperationRef op;
        try {
            op = files.GetOperation();
        } catch (...) {
            files.GetTarget()->Command(MString("rollback"), MString("1"));
            throw;
        }
        if (!op.IsValid()) Core::Raise(24548950, "op is null");
        targetPath = op->GetTargetPath();
        // The summary counts the files this run wrote (or compared) whole.
        if (StepFile(files, op, currentPath, attributes.Pos('a') > 0) && !files.Skipped()) filesCompleted_ += 1;
    } catch (const Core::Exception& failure) {
        // An archive's writer may fail between the steps (while it opens or
        // ends an entry): the target is as full as when a step fails.
        if (IsBackupRun() && IsTargetWriteFailure(failure.Message())) {
            TargetWriteFailed(failure.Message());
            return;
        }
        fileWarnings_ += 1;
        Event(EventType::Warning, 500, NamingTheEntry(TrimmedMessage(failure.Message()), entry, targetPath));
    } catch (...) {
        fileWarnings_ += 1;
        Event(EventType::Warning, 500, NamingTheEntry(MString("Unknown Error"), entry, targetPath));
    }
}

bool JobRun::StepFile(IFileSystemIterator& files, const FileSystemOperationRef& op, const MString& currentPath,
                      bool archiveBitSet) {
    const RunFlags& flags = GetRunFlags();
    int64_t fileBytes = 0;
    int64_t stepResult = 1;
    if (resumeFile_.Length() > 0 && SamePlace(resumeFile_, currentPath)) {
        // A file the volume before holds nothing of is no continued one.
        if (resumePosition_ > 0) {
            stepResult = op->Skip(resumePosition_);
            continueFile_ = resumeFile_;
            continuePosition_ = resumePosition_;
        }
        resumeFile_ = "";
    }
    auto* archive = dynamic_cast<IArchiveFileSystem*>(files.GetTarget().GetObject());
    stepCounter_ = 0;
    while (stepResult != 0 && stopState_ == 0 && VolumeHasRoom()) {
        watchDog_->Kick();
        try {
            stepResult = op->Step();
        } catch (...) {
            if (!ConvertStepFailure(files, op)) throw;
            break;
        }
        if (stepResult < 0) Core::Raise(55643358, std::string("Error while reading: ") + currentPath.c_str());
        bytesRead_ += stepResult;
        fileBytes += stepResult;
        if (stepCounter_ % 10 == 0) bytesWritten_ = archive != nullptr ? archive->ArchiveSize() : bytesRead_;
        stepCounter_ += 1;
        freeSpace_ -= bytesWritten_ - lastWritten_;
        lastWritten_ = bytesWritten_;
        if (stepCounter_ % 100 == 0 || Core::Platform::TickCount() - lastStatusTick_ > 500 ||
            freeSpace_ > kLowSpaceLimit)
            SendStatus(op);
        if (verifyLevel_ == 1) stepResult = 0;
    }

    if (IsBackupRun() && freeSpace_ <= kLowSpaceLimit) {
        resumeFile_ = op->GetSourcePath();
        // A plain copy cut by the volume's end never took its name: the next
        // volume copies it whole.
        resumePosition_ = archive != nullptr ? resumePosition_ + fileBytes : 0;
    } else {
        resumePosition_ = 0;
    }
    // Only a file copied (or compared) to its end is backed up: one cut by a
    // failure or continued on the next volume keeps its bit for now. An
    // entry the walk found with its bit clear needs no reset: a bit set
    // meanwhile belongs to a change this copy may not hold.
    if (stopState_ == 0 && stepResult == 0 && resetArchiveBit_ && archiveBitSet &&
        (flags.verifyRun || verifySetting_ == 0))
        op->ResetArchiveBit();
    if (stopState_ == 0) op->CloseStreams();
    return stopState_ == 0 && stepResult == 0;
}

bool JobRun::ConvertStepFailure(IFileSystemIterator& files, const FileSystemOperationRef& op) {
    std::string message = "Unknown Error";
    try {
        throw;
    } catch (const Core::Exception& failure) {
        message = failure.Message();
    } catch (...) {
    }
    files.GetTarget()->Command(MString("rollback"), MString("1"));
    try {
        op->CloseStreams();
    } catch (const Core::Exception& again) {
        Core::LogError(64029377, again.Message());  // the stream that failed fails to close
    }
    Core::LogError(64029377, message);
    const RunFlags& flags = GetRunFlags();
    // A file restored part way (a damaged archive entry, a failed write) is
    // never left as if whole: it goes (an older file it was to replace
    // stays), and the warning names it.
    if (flags.restoreRun && !flags.verifyRun) {
        RemovePartialFile(files, op);
        message = "File not restored: " + std::string(op->GetTargetPath().view()) + ": " + message;
    }
    // A backed-up file cut by a failed write never takes its name: the copy
    // an earlier run left stays, or none.
    if (!flags.restoreRun) Core::GuardedNoThrow(16482094, [&] { op->DiscardReplacement(); });
    if (!flags.restoreRun && IsTargetWriteFailure(message)) {
        TargetWriteFailed(message);
        return true;
    }
    if (flags.restoreRun && message.find("Read failed") != std::string::npos) {
        Event(EventType::Error, 863, MString("Unable to read from source file"));
        stopState_ = 2;
        return true;
    }
    if (flags.restoreRun && !flags.verifyRun) Core::Raise(kNotRestoredCode, message);
    return false;
}

void JobRun::ReportWriteFailures(bool wait) {
    if (reportingWriteFailures_ || !operation_.IsValid()) return;
    reportingWriteFailures_ = true;
    try {
        for (const Core::IWritesBehind::Failure& failure : operation_->TakeWriteFailures(wait)) {
            Core::LogError(64029377, failure.message);
            fileWarnings_ += 1;
            if (filesCompleted_ > 0) filesCompleted_ -= 1;  // counted when it was put in place
            Event(EventType::Warning, 500,
                  TrimmedMessage(std::to_string(kNotRestoredCode) + ",File not restored: " +
                                 std::string(failure.path.view()) + ": " + failure.message));
        }
    } catch (...) {
        reportingWriteFailures_ = false;
        throw;
    }
    reportingWriteFailures_ = false;
}

bool JobRun::RunsOnIntoMissingVolume(const MString& currentPath) {
    const RunFlags& flags = GetRunFlags();
    if (!flags.restoreRun || flags.verifyRun || runOnFile_.Length() == 0 || !SamePlace(runOnFile_, currentPath))
        return false;
    const std::optional<std::string> archive = LocalArchivePath(backupUrl_);
    if (!archive) return false;  // not a local file: its next volume cannot be looked for
    const MPathString next = LaterVolumeFileName(MPathString(archive->c_str()), runOnVolume_ - 1, runOnVolume_);
    struct stat status {};
    if (::stat(std::string(next.view()).c_str(), &status) == 0) return false;  // restored next, it is appended to
    // Its start alone would stand under its name as if it were the whole file.
    fileWarnings_ += 1;
    Event(EventType::Warning, 500,
          MString("File not restored: ") + currentPath + MString(": it runs on into volume ") + MString(runOnVolume_) +
              MString(" of the backup, which is not there: ") + MString(next));
    return true;
}

void JobRun::TargetWriteFailed(const std::string& failure) {
    if (stopState_ == 2) return;
    // The system's reason ("No space left on device") first, then the
    // failure's own text with the file the write was for.
    std::string text = "Unable to write to target location";
    const std::string reason = RunTerminal::SystemReason(failure);
    const std::string detail = FailureText(failure).c_str();
    if (!reason.empty()) text += ": " + reason;
    if (reason.empty() && !detail.empty()) text += ": " + detail;
    else if (!detail.empty() && detail != reason) text += " (" + detail + ")";
    Event(EventType::Error, 763, MString(text.c_str()));
    stopState_ = 2;
}

void JobRun::RemovePartialFile(IFileSystemIterator& files, const FileSystemOperationRef& op) {
    try {
        // A file that was to replace an older one goes; the older one stays.
        if (op->DiscardReplacement()) return;
        const MPathString path(op->GetTargetPath());
        auto target = files.GetTarget();
        if (target->Exists(path)) target->Delete(path);
    } catch (const Core::Exception& failure) {
        Core::LogError(16482093, failure.Message());
    }
}

void JobRun::WarnOfRebuiltIndex(const Core::MReference<Core::IFileSystem>& source) {
    if (indexRebuiltWarned_ || source->Command(MString(kIndexRebuiltCommand), MString("")) != MString("1")) return;
    indexRebuiltWarned_ = true;
    fileWarnings_ += 1;
    MString from("");
    if (JobNodeRef node = job_->FindNode(MString("From"), false); node.IsValid()) from = node->GetValue();
    Event(EventType::Warning, 500,
          MString("Archive index missing or damaged, rebuilt from its blocks (entries may be missing): ") + from);
}

void JobRun::SendStatus(const FileSystemOperationRef& op) {
    lastStatusTick_ = Core::Platform::TickCount();
    const int progress = ProgressPercent(bytesRead_, totalSize_, filesDone_, totalFiles_);
    const MString currentFile = op->GetSourcePath();
    GetStatusUpdate()->PostFullStatus(filesDone_, bytesRead_, bytesWritten_, currentFile,
                                      GetRunFlags().verifyRun ? kVerifyingTask : kCopyingTask, progress);
    // The watchers write their answers no faster than they read the status:
    // the action file is looked at as often as the status is written.
    if (lastStatusTick_ - lastAnswerTick_ >= kAnswerPauseMs || StopRequested()) {
        lastAnswerTick_ = lastStatusTick_;
        ReadAnswer();
    }
    // The caption passes the file in work and "Sending Status to GUI" on to
    // the throughput line; only the last shows, and only when the form
    // handles its events, so the line is made when they are handled.
    captionBehind_ =
        Throughput{bytesRead_, bytesWritten_, filesDone_, Core::Platform::TickCount() - startTick_, currentFile};
    stageBehind_ = nullptr;
    if (lastStatusTick_ - lastMessagesTick_ >= kMessagesPauseMs) {
        lastMessagesTick_ = lastStatusTick_;
        CatchUpCaption();
        host_.ProcessMessages();
    }
}

void JobRun::CatchUpCaption() {
    if (captionBehind_) {
        const Throughput line = *captionBehind_;
        captionBehind_.reset();
        stageBehind_ = nullptr;
        host_.SetCaption(ThroughputCaption(line.bytesRead, line.bytesWritten, line.filesDone, line.elapsedMs));
        ShowOnTerminal(line);
    } else if (stageBehind_ != nullptr) {
        const char* stage = stageBehind_;
        stageBehind_ = nullptr;
        host_.SetCaption(MString(stage));
    }
}

void JobRun::ReadAnswer() {
    bool paused = false;
    for (;;) {
        const MString answer = GetUserInteraction()->ReadAction(false, true);
        if (answer == MString("Stop") || StopRequested()) {
            stopState_ = 1;
            return;
        }
        if (answer == MString("Pause")) paused = true;
        if (answer == MString("Continue")) paused = false;
        if (!paused) return;
        SleepUnlessStopped(1000);
    }
}

void JobRun::VolumeFull(IFileSystemIterator& files) {
    RunFlags& flags = GetRunFlags();
    if (!flags.volumesSpanned) {
        flags.volumesSpanned = true;
        flags.allVolumesVerified = true;
    }
    flags.volumesCompleted += 1;
    // A plain copy counts what it wrote by what it read, over the whole run;
    // a file it cut is copied whole on the next volume.
    const bool archive = dynamic_cast<IArchiveFileSystem*>(files.GetTarget().GetObject()) != nullptr;
    const MString runsOn = archive && resumePosition_ > 0 ? resumeFile_ : MString("");
    // What a plain copy wrote of the file it cut never takes its name: it
    // goes now, so that the room it took counts as free.
    if (!archive) Core::GuardedNoThrow(16482094, [&] { operation_->DiscardReplacement(); });
    Core::Guarded(81322511, [&] {
        WriteSplitInfo(files.GetTarget(), volume_, continueFile_, continuePosition_, false, runsOn);
    });
    continueFile_ = "";
    volume_ += 1;
    try {
        Core::Guarded(12345678, [&] {
            targets_->CloseTarget();
            targets_->FinalizeMedia();
        });
    } catch (const Core::Exception& failure) {
        // The archive's workers write their last blocks as the volume closes:
        // a disk that filled meanwhile fails there, and the run fails as one
        // whose write failed during a step.
        if (!IsTargetWriteFailure(failure.Message())) throw;
        Core::LogError(64029377, failure.Message());
        TargetWriteFailed(failure.Message());
        return;
    }
    if (verifySetting_ != 0) {
        if (!targets_->MediaReady()) Core::Raise(66132147, "Target media not available");
        CheckVolume(flags.volumesCompleted);
    }
    // Measured once the full volume is closed (and its buffers are written).
    if (targets_->FullBesideEarlierArchive()) {
        // The target cannot hold this backup beside the one before it, which
        // stays whole: the run fails instead of asking for room.
        TargetWriteFailed(Core::Platform::SystemErrorText(ENOSPC));
        return;
    }
    const MTargetIterator::VolumeRoom before = targets_->LastRoom();
    Core::Guarded(12345671, [&] {
        if (targets_->RequestNewMedia(MString("Next Volume."))) {
            targets_->PrepareMedia(false, eraseDisc_);
            lastWritten_ = bytesWritten_ = archive ? 0 : bytesRead_;
            freeSpace_ = targets_->FreeSpace();
        } else {
            stopState_ = QuestionUnanswered() ? 2 : 1;
        }
    });
    if (stopState_ == 0 && targets_->GainsNoRoom(before, freeSpace_)) {
        // The next volume would lie on the same full disk and end as this
        // one did, and so would every one after it.
        TargetWriteFailed(Core::Platform::SystemErrorText(ENOSPC));
        return;
    }
    hasTarget_ = targets_->Next();
    if (!hasTarget_) Core::Raise(82344786, "Not enough space to complete backup");
}

void JobRun::CheckVolume(int volume) {
    RunFlags& flags = GetRunFlags();
    MPathString path = VolumeFileName(MPathString(targetText_), volume);
    if (targets_.IsValid()) path = targets_->ReadableVolumePath(path);
    const std::string name(path.view());
    std::string failure;
    if (ReadVolumeBack(name, failure)) {
        Event(EventType::Status, 715, MString("Verify Volume ") + MString(volume) + MString(" Success"));
        return;
    }
    Core::LogError(35300800, failure);
    Event(EventType::Error, 713, MString("Verify Volume ") + MString(volume) + MString(" Failed"));
    flags.allVolumesVerified = false;
    flags.failedVolumeChecks += 1;
}
