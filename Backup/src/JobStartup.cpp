// The opening of a job run: whether this process runs a job, the job lock,
// the session records, the job file, the run's description, the
// before-command, the options, the operation and the two iterators.
#include "JobRun.h"

#include "EngineCommandLine.h"
#include "EngineFolders.h"
#include "EnvEvaluator.h"
#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "IO/ByteSize.h"
#include "JobCommand.h"
#include "JobRunText.h"
#include "JobFile.h"
#include "JobStatusFiles.h"
#include "SourceIterator.h"
#include "MTargetIterator.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/FileIO.h"
#include "Platform/NamedLock.h"
#include "Platform/System.h"
#include "RunFlags.h"
#include "StopRequest.h"
#include "WatchDog.h"

#include <unistd.h>

#include <string>

using Core::MPathString;
using Core::MString;

namespace {

constexpr char kXml[] = ".xml";

// The position (1-based) of the first ".xml" in text, any case; 0 when none.
int XmlPosition(const MString& text) { return text.LowerCase().Pos(MString(kXml)); }

// A job argument names a file in the job folder itself, nothing below or
// beside it.
bool NamesFileInJobFolder(const MString& argument) { return argument.Pos('/') == 0 && argument.Pos('\\') == 0; }

// ERROR 539's text: the job argument, and how a job is named where it was
// looked for, so that a person who gave a path or a wrong name sees what to
// give instead.
MString JobNotFoundText(const MString& argument) {
    const std::string folder(GetJobDir().view());
    std::string hint;
    if (argument.Length() == 0)
        hint = "(a job is named by its file name, ending in \".xml\", in the job folder " + folder + ")";
    else if (!NamesFileInJobFolder(argument))
        hint = " (a job is named by its file name in the job folder " + folder + ", not by a path)";
    else
        hint = " (no such file in the job folder " + folder + ")";
    return MString("Job Not Found: ") + argument + MString(std::string_view(hint));
}

// The whole job file (or its copy) at path, read as the scheduler reads job
// files: never through a link, never a pipe or device, never more than
// JobRun::kJobFileLimit bytes. 0 or the errno of the refusal.
int ReadJobText(const MString& path, std::string& text) {
    return Core::Platform::ReadRegularFile(std::string(path.view()), JobRun::kJobFileLimit, text);
}

}  // namespace

JobRun::Next JobRun::StartUp() {
    // 0. The command line and the run state.
    const CommandLineValues values = ReadCommandLineValues(GetArgumentLine());
    verifyLevel_ = values.verifyLevel;
    scheduleId_ = values.scheduleId;
    jobArgument_ = values.jobArgument;
    RunFlags& flags = GetRunFlags();
    flags.verifyRun = verifyLevel_ != 0;
    session_ = SessionNumber(Core::Platform::TickCount());
    const int xml = XmlPosition(jobArgument_);
    jobName_ = xml > 0 ? jobArgument_.Left(xml) : MString("");
    jobPath_ = GetJobDir() + MPathString(jobArgument_);
    const MString tempArgument =
        xml > 0 ? jobArgument_.Left(xml) + MString(".tmp") + jobArgument_.Right(xml + 3) : jobArgument_;
    tempJobPath_ = GetJobDir() + MPathString(tempArgument);

    // 2. An editor process runs no job.
    Caption("Determine Loader");
    const bool editorUp = Core::Guarded(32428306, [] { return Core::GetObjectRegistry()->Exists("gui_loaded"); });
    if (editorUp) {
        flags.logTag = "GENERAL";
        return Next::Return;
    }

    if (!NamesFileInJobFolder(jobArgument_)) {
        // Nothing is read, written or locked beside a file outside the job folder.
        Event(EventType::Error, 539, JobNotFoundText(jobArgument_));
        exitStatus_ = kJobExitFailed;
        host_.CloseForm();
        return Next::Return;
    }

    // 3. One job at a time.
    jobLock_ = std::make_unique<Core::Platform::NamedLock>(::kJobLockName);  // JobSideFiles.h
    if (!jobLock_->TryAcquire()) {
        jobLock_.reset();
        Event(EventType::Error, 251, MString("A Backup Job Is Already Running"));
        exitStatus_ = kJobExitFailed;
        host_.CloseForm();
        return Next::Return;
    }
    HearStopSignals();

    // 4. and 5. The trace line, the watchdog and the job's status channels.
    Logger::GetInstance().Log("Starting job %s, verify=%d, rule_id=%s", jobArgument_.c_str(), verifyLevel_,
                              scheduleId_.c_str());
    // Should the watchdog end the run, the log and the terminal say so as
    // for any failed run; the process ends right after.
    watchDog_ = std::make_unique<WatchDogObserver>(ConfiguredJobTimeout(), [this] {
        const MString error("Error: Backup Process Timed Out");
        LogEvent(jobName_, EventType::Error, ModeEventCode(mode_, 921), error);
        terminal_.Error(error.view());
        if (completed_) return;
        const MString failedLine = mode_ + MString(" Failed");
        LogEvent(jobName_, EventType::Status, ModeEventCode(mode_, 300), failedLine);
        LogPlainLine(MString("_ Session ") + MString(session_) + MString(" Failed"));
        terminal_.LastLine(failedLine.view());
    });
    CreateUserInteraction(jobPath_);
    CreateStatusUpdate(jobPath_);
    GetStatusUpdate()->EndLeftOverRun();
    return Next::Continue;
}

JobRun::Next JobRun::OpenJob() {
    RunFlags& flags = GetRunFlags();
    // 6. The job folder and the mode.
    Core::Guarded(67284835, [&] {
        Caption("Loading Job");
        jobFolder_ = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(MString(GetJobDir())));
        mode_ = "Backup";
        if (jobName_.Pos(MString("_restore")) == 1) {
            mode_ = "Restore";
            flags.restoreRun = true;
        }
        flags.logTag = mode_.UpperCase();
        if (flags.verifyRun) mode_ = "Verify";
        if (!flags.verifyRun) GetUserInteraction()->DeleteActionFile();
        Wait(500);
        if (flags.verifyRun) Wait(4000);
    });

    // 7. The session records; "jobs.log" may fail unnoticed.
    const MString sessionText = MString("_ Session ") + MString(session_) + MString(" Started");
    LogPlainLine(MString(std::string(76, '_')));
    LogPlainLine(sessionText);
    Core::LogError(56523934, sessionText.view());
    try {
        std::string jobText;
        if (ReadJobText(jobPath_, jobText) == 0) WriteJobRecord(session_, jobText);
    } catch (...) {
    }

    // 8. and 9. The job and the run's description.
    const Next loaded = Core::Guarded(76386846, [&] {
        if (LoadJobFile() == Next::Return) return Next::Return;
        DescribeRun();
        return Next::Continue;
    });
    if (loaded == Next::Return) return Next::Return;

    // 10. The before-command; the after-command is kept for the end.
    Core::Guarded(59769689, [&] {
        if (!flags.verifyRun)
            commandsNotStarted_ += RunJobCommand(GetJobValue(job_, "Settings/Actions/ExecBeforeBackup"), jobPath_,
                                                 targetText_, MString("Starting"));
        afterCommand_ = GetJobValue(job_, "Settings/Actions/ExecAfterBackup");
    });
    // 11. The first status.
    Core::Guarded(67953370, [&] {
        if (!flags.verifyRun)
            GetStatusUpdate()->WriteStatus(MString(flags.restoreRun ? "Starting Restore" : "Starting Backup"), -1, 1);
    });
    Core::Guarded(43888032, [&] { ReadOptions(); });
    Core::Guarded(28828570, [&] {
        if (flags.verifyRun)
            operation_ = FileSystemOperationRef(new MFileSystemOperationCompare);
        else
            operation_ = FileSystemOperationRef(new MFileSystemOperationCopy);
    });
    Core::Guarded(71787168, [&] { CreateIterators(); });
    Core::Guarded(47107281, [&] {
        hasSource_ = sources_->First();
        hasTarget_ = targets_->First();
    });

    // 16. What the size estimate stored, and the counters.
    totalSize_ = Core::s2b(GetJobValue(job_, "Size"));
    totalFiles_ = GetJobValue(job_, "Files").ToIntDef(0);
    bytesRead_ = bytesWritten_ = 0;
    filesDone_ = 0;
    volume_ = 1;
    startTick_ = lastStatusTick_ = Core::Platform::TickCount();
    // The first status update reads the action file.
    lastAnswerTick_ = startTick_ - 1000;
    return Next::Continue;
}

JobRun::Next JobRun::LoadJobFile() {
    LogPlainLine(MString("_ Loading Job File..."));
    jobList_ = JobNodeRef(new JobNode(MString("job list"), NodeRef(), MString("")));
    // Named by its whole path, so that nothing in the working folder stands in.
    const MPathString jobFile(jobPath_);
    const bool jobThere = jobArgument_.Length() > 0 && jobFolder_->Exists(jobFile);
    if (!jobThere && jobArgument_.Length() > 0 && XmlPosition(jobArgument_) > 0) RestoreJobFromCopy();

    if (jobArgument_.Length() > 0 && jobFolder_->Exists(jobFile)) {
        std::string jobText;
        if (const int error = ReadJobText(jobPath_, jobText); error != 0)
            Core::RaiseWithSystemText(84029997, std::string("Unable to read ") + jobPath_.c_str(), error);
        // Loaded from the text read: the path is not opened a second time.
        LoadJobText(jobList_, jobText, jobPath_, MString(""));
        host_.CloseForm();
    } else {
        Event(EventType::Error, 539, JobNotFoundText(jobArgument_));
        exitStatus_ = kJobExitFailed;
        host_.CloseForm();
        return Next::Return;
    }
    if (jobList_->GetChildCount() < 1) Core::Raise(84029998, "job is null");
    job_ = JobNodeRef(jobList_->GetChild(0));
    if (!job_.IsValid()) Core::Raise(84029998, "job is null");
    // The copy that brings back a job file lost while the run was killed
    // (RestoreJobFromCopy); the run removes it at its end. Saved as the
    // editor saves a job, so that a password written plain by hand is
    // scrambled in it. A run goes on without it.
    Core::GuardedNoThrow(84029999, [&] {
        SaveJobFile(job_, tempJobPath_);
        jobCopyWritten_ = true;
    });
    return Next::Continue;
}

void JobRun::DescribeRun() {
    const RunFlags& flags = GetRunFlags();
    MString target = MString(MPathString(GetJobValue(job_, "Targets/001/Location")));
    if (job_->FindNode(MString("Targets/001/File"), false).IsValid())
        target = target + MString("/") + GetJobValue(job_, "Targets/001/File");
    targetText_ = GetEnvEvaluator().EvaluatePath(MPathString(target));

    MString type = GetJobValue(job_, "Targets/001/TargetType");
    if (type.Length() > 0) type += ' ';
    MString from = StartedFrom(job_->FindNode(MString("From"), false), job_->FindNode(MString("Sources/include"), false));
    if (from.Length() > 0) from = MString("From: ") + from + MString("  ");
    MString description = MString(" [") + from + MString("To: ") + type + targetText_ + MString("]");
    if (flags.verifyRun)
        description = MString(" [From: ") + targetText_ + MString("  Type: ") +
                      GetJobValue(job_, "Settings/Backup/VerifyType") + MString("]");
    Event(EventType::Status, ModeEventCode(mode_, 100), mode_ + MString(" Started") + description);
}

void JobRun::ReadOptions() {
    Caption("Creating Iterators");
    const MString verifyType = GetJobValue(job_, "Settings/Backup/VerifyType");
    verifySetting_ = verifyType == MString("Fast") ? 1 : verifyType == MString("Secure") ? 5 : 0;
    eraseDisc_ = GetJobValue(job_, "Settings/Backup/EraseCD") == MString("Yes");
    resetArchiveBit_ = !(GetJobValue(job_, "Settings/Backup/ResetArchiveBit") == MString("No"));
}

void JobRun::CreateIterators() {
    // The terminal first: it shows a question and lets the others ask it.
    observers_ = {&terminalQuestion_, GetUserInteraction(), GetStatusUpdate(), watchDog_.get(), nullptr};
    targets_ = TargetIteratorRef(new MTargetIterator(NodeRef(job_), operation_, jobPath_, observers_.data()));
    sources_ = Core::MReference<MSourceIterator>(new MSourceIterator(job_));
}

void JobRun::RemoveJobCopy() {
    if (!jobCopyWritten_) return;
    jobCopyWritten_ = false;
    ::unlink(tempJobPath_.c_str());
}

void JobRun::RestoreJobFromCopy() {
    // Only a missing job is restored from its copy: never over a job file.
    std::string copy;
    if (ReadJobText(tempJobPath_, copy) == 0) Core::Platform::CreateFileOnce(jobPath_.c_str(), copy, 0600);
}
