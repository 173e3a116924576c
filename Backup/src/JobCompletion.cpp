// The end of a job run: closing the target, checking the last volume of a
// split backup, the records in the job, the Completed or Failed lines, the
// final status, the after-command, the closing and the verify restart.
#include "JobRun.h"

#include "BackupLog.h"
#include "EngineFolders.h"
#include "IO/MSystemTime.h"
#include "JobCommand.h"
#include "JobFile.h"
#include "JobRunText.h"
#include "JobStatusFiles.h"
#include "SourceIterator.h"
#include "StopRequest.h"
#include "MTargetIterator.h"
#include "Object/Exception.h"
#include "Object/Shutdown.h"
#include "Platform/NamedLock.h"
#include "Platform/ProcessArguments.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "RunFlags.h"
#include "TargetMetadata.h"
#include "VerifyVolume.h"
#include "WatchDog.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

using Core::MPathString;
using Core::MString;

bool JobRun::RecordsDue() const { return GetRunFlags().verifyRun || verifySetting_ == 0 || GetRunFlags().volumesSpanned; }

bool JobRun::VerifyPending() const {
    const RunFlags& flags = GetRunFlags();
    return verifySetting_ != 0 && !flags.verifyRun && stopState_ == 0 && !flags.volumesSpanned;
}

void JobRun::Complete() {
    RunFlags& flags = GetRunFlags();
    Core::Guarded(92348243, [&] { WriteNoFilesWarning(); });
    Core::Guarded(54385008, [&] { CloseTarget(); });
    Core::Guarded(19689781, [&] { targets_ = TargetIteratorRef(); });

    flags.volumesCompleted += 1;
    if (verifySetting_ != 0 && flags.volumesSpanned) {
        Wait(5000);
        CheckVolume(flags.volumesCompleted);
    }
    locationMap_.reset();

    // A verify run that met a differing or unreadable file has failed, and
    // so has a run that could not open one of its sources (the others are in
    // the target all the same).
    const bool verifyFailed = flags.verifyRun && fileWarnings_ > 0;
    if (stopState_ == 1) Event(EventType::Warning, 550, MString("Job Cancelled by User"));
    if (stopState_ == 0 && !verifyFailed && unopenedSources_.empty()) {
        Core::Guarded(93576312, [&] {
            const bool due = RecordsDue();
            if (due) WriteRecords();
            WriteCompletionLines(due);
        });
    }
    WriteFinalStatus();
}

void JobRun::WriteNoFilesWarning() {
    const RunFlags& flags = GetRunFlags();
    if (stopState_ != 0 || filesDone_ >= 1 || flags.verifyRun) return;
    Event(EventType::Warning, 572, MString("No Files Selected"));
    if (!flags.restoreRun) ::WriteLocationMap(targets_->OpenTarget(), *locationMap_);
}

void JobRun::CloseTarget() {
    if (stopState_ != 0) return;  // a stopped or failed run has closed it already
    operation_ = FileSystemOperationRef();
    targets_->CloseTarget();
    Wait(200);
    targets_->FinalizeMedia();
    // A backup that could open none of its sources holds nothing of them (a
    // drive that is not plugged in): the backup before it stays whole, and
    // the new one goes with the run.
    const RunFlags& flags = GetRunFlags();
    if (!flags.restoreRun && !flags.verifyRun && !unopenedSources_.empty() && filesDone_ == 0) return;
    // Only now does the new backup take the place of the one before it.
    if (!targets_->PutArchivesInPlace()) Core::Raise(30471632, "Unable to put the new backup in place");
}

void JobRun::WriteRecords() {
    const MString now = Core::MSystemTime::CurrentLocal().ToString();
    if (scheduleId_.Length() > 0 && !GetRunFlags().verifyRun) {
        const MString schedule = MString("Schedule/") + scheduleId_;
        job_->AddNode(MPathString(schedule + MString("/CompletionDate")), MString(""))
            ->SetValue(now.Left(MString(" ")));
        job_->AddNode(MPathString(schedule + MString("/CompletionTime")), MString(""))
            ->SetValue(now.Right(MString(" ")));
    }
    job_->AddNode(MPathString("LastRun"), now);
    // Written beside the job and renamed over it: a failed save or a kill
    // halfway leaves the job as it was.
    SaveJobFile(job_, jobPath_);
}

void JobRun::WriteCompletionLines(bool recordsDue) {
    const RunFlags& flags = GetRunFlags();
    completed_ = true;
    exitStatus_ = fileWarnings_ > 0 ? kJobExitFileWarnings : kJobExitCompleted;
    const MString summary = SummaryText(flags.verifyRun, bytesRead_, filesCompleted_, Core::Platform::TickCount() - startTick_);
    errno = 0;
    const MString completedLine = mode_ + MString(" Completed") + summary;
    Event(EventType::Status, ModeEventCode(mode_, 200), completedLine);
    terminal_.LastLine(completedLine.view());
    const MString sessionLine = MString("_ Session ") + MString(session_) + MString(" Completed");
    LogPlainLine(sessionLine);
    Core::LogError(58812931, (sessionLine + MString("\r\n")).view());
    Core::LogError(0, (sessionLine + MString("\r\n")).view());
    if (flags.volumesSpanned && verifySetting_ != 0) {
        if (flags.allVolumesVerified)
            Event(EventType::Status, 725, MString("Verify All Volumes Passed"));
        else
            Event(EventType::Status, 723,
                  MString("Verify ") + MString(flags.failedVolumeChecks) + MString(" Volume(s) Failed"));
    }
    if (recordsDue)
        Core::Guarded(38156915, [&] {
            commandsNotStarted_ += RunJobCommand(afterCommand_, jobPath_, targetText_, MString("Completed"));
        });
}

void JobRun::WriteFinalStatus() {
    Wait(500);
    const MString task = VerifyPending() && completed_ ? MString("Starting Verify") : MString("Done");
    GetStatusUpdate()->WriteFullStatus(filesDone_, bytesRead_, bytesWritten_, MString("N/A"), task,
                                       MString(moreParts_ ? "1" : "0"), -1, 1);
    Wait(1000);
    host_.CloseForm();
    if (stopState_ != 2) RestoreJobFromCopy();
    sources_ = Core::MReference<MSourceIterator>();
    backupRoot_ = Core::MReference<Core::IFileSystem>();
    targets_ = TargetIteratorRef();
    operation_ = FileSystemOperationRef();
    jobFolder_ = Core::MReference<Core::IFileSystem>();
    job_ = JobNodeRef();
    watchDog_.reset();
}

void JobRun::WriteFailureLines() {
    if (completed_) return;
    exitStatus_ = kJobExitFailed;
    Core::Guarded(96334520, [&] {
        const MString failedLine = mode_ + MString(" Failed");
        Event(EventType::Status, ModeEventCode(mode_, 300), failedLine);
        terminal_.LastLine(failedLine.view());
        const MString sessionLine = MString("_ Session ") + MString(session_) + MString(" Failed");
        LogPlainLine(sessionLine);
        Core::LogError(68432796, (sessionLine + MString("\r\n")).view());
        if (StatusUpdate* status = GetStatusUpdate()) status->WriteStatus(MString("Failed"), -1, 1);
    });
    Core::Guarded(68218538, [&] {
        RunJobCommand(afterCommand_, jobPath_, targetText_, MString("Failed"));
        // The command showed its own wait in the status: the outcome stays last.
        if (afterCommand_.Length() > 0)
            if (StatusUpdate* status = GetStatusUpdate()) status->WriteStatus(MString("Failed"), -1, 1);
    });
}

void JobRun::Close() {
    Wait(1000);
    // A job that failed before it was loaded has not closed the form yet, and
    // the application would run on without a job.
    host_.CloseForm();
    SetClosing();
    RemoveJobCopy();   // before the verify run writes its own
    jobLock_.reset();  // the verify run must find the lock free
}

// A verify run ends 0 when the backup checked out, 2 when it did with file
// warnings, 1 when it found differences or failed; anything else (a signal,
// a start-up failure) is no verified backup either. The caller gets the
// worse of the backup's own status and the verify's.
int JobRun::StatusAfterVerify(int backupStatus, int verifyStatus) {
    if (verifyStatus == kJobExitCompleted) return backupStatus;
    if (verifyStatus == kJobExitFileWarnings) return kJobExitFileWarnings;
    return kJobExitFailed;
}

// The verify run is a run of its own (its lines, its status, the job lock),
// but the program that a caller started stays until it has ended: a script
// or a scheduler takes its result from this process's exit status, its
// lines come before the caller's prompt, and a job started right after finds
// the lock free. A stop asked of this process is the verify run's.
int JobRun::WaitForVerifyRun(Core::Platform::ChildProcess& verify) {
    bool stopPassedOn = false;
    while (!verify.WaitFor(100))
        if (StopRequested() && !stopPassedOn) {
            stopPassedOn = true;
            ::kill(verify.Pid(), SIGTERM);
        }
    return verify.ExitCode();
}

void JobRun::RestartForVerify() {
    // Only a completed backup is verified: a failed one has nothing to check.
    if (!VerifyPending() || !completed_) return;
    Core::Guarded(78391134, [&] {
        char program[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
        int error = errno;
        if (length > 0) {
            program[length] = '\0';
            const std::vector<std::string>& arguments = Core::Platform::ProcessArguments();
            std::vector<std::string> argv{program};
            if (!arguments.empty()) argv.insert(argv.end(), arguments.begin() + 1, arguments.end());
            argv.push_back("-c" + std::to_string(verifySetting_));
            Core::Platform::ChildProcess verify = Core::Platform::ChildProcess::Start(argv);
            if (verify.Started()) {
                exitStatus_ = StatusAfterVerify(exitStatus_, WaitForVerifyRun(verify));
                return;
            }
            error = verify.StartError();
        }
        // The backup ends "Starting Verify" only while its verify run exists.
        const std::string reason = std::string("Unable to start the verify run: ") +
                                   Core::Platform::SystemErrorText(error);
        Core::LogError(78391134, reason, error);
        Event(EventType::Error, ModeEventCode(mode_, 974), MString("Error: ") + MString(reason.c_str()));
        if (StatusUpdate* status = GetStatusUpdate()) status->WriteStatus(MString("Failed"), -1, 1);
        exitStatus_ = kJobExitFailed;
    });
}
