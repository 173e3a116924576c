// One run of a backup, restore or verify job, from the decision whether this
// process runs a job at all to the start of its verify run: the job lock,
// the session in the logs, the job file, the before-command, the copy loop
// over every source and volume, the records in the job, the after-command
// and the final status. The engine's form runs it once, inside its run
// timer's event, on the main thread:
//
//     JobRun run(form);     // form: a JobRunHost
//     run.Execute();        // returns when the job has ended
//     QCoreApplication::exit(run.ExitStatus());
//
// Which job and what kind of run come from the process's command line
// (EngineCommandLine.h). The run talks to the programs that watch it only
// through the job's status, request and action files (JobStatusFiles.h);
// SIGTERM and SIGINT (Ctrl-C) are heard as the user's Stop once the job lock
// is held.
#pragma once

#include "EngineLog.h"
#include "FileSystemOperation.h"
#include "IO/IFileSystem.h"
#include "IO/MPathString.h"
#include "JobNode.h"
#include "Object/MReference.h"
#include "String/MString.h"
#include "LocationMap.h"
#include "MediaObserver.h"
#include "RunTerminal.h"
#include "TerminalQuestion.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class MSourceIterator;
class MTargetIterator;
class IFileSystemIterator;
class MFileSystemIterator;
class WatchDogObserver;
namespace Core::Platform {
class ChildProcess;
class NamedLock;
}

// What the run needs of the form it runs in.
class JobRunHost {
public:
    virtual ~JobRunHost() = default;
    // The form's caption, the run's live progress line.
    virtual void SetCaption(const Core::MString& caption) = 0;
    // Lets the application handle its pending events (timers among them).
    virtual void ProcessMessages() = 0;
    // Closes the form: the application ends once the run has returned.
    virtual void CloseForm() = 0;
};

// The exit status of the process that ran a job.
enum JobExitStatus : int {
    kJobExitCompleted = 0,     // completed without a file warning
    kJobExitFailed = 1,        // failed, stopped, refused, not found, differences found
    kJobExitFileWarnings = 2,  // completed, with WARNING 500 lines
};

class JobRun {
public:
    // At or below this many free bytes a backup closes its volume.
    static constexpr int64_t kLowSpaceLimit = 5373952;
    // A job file (or its copy) larger than this is refused unread.
    static constexpr size_t kJobFileLimit = size_t{8} << 20;

    explicit JobRun(JobRunHost& host);
    ~JobRun();
    JobRun(const JobRun&) = delete;
    JobRun& operator=(const JobRun&) = delete;

    // Runs the job to its end; never raises.
    void Execute();

    // What the program that ran the job exits with (JobExitStatus).
    int ExitStatus() const { return exitStatus_; }

private:
    // How a stretch of the run went on.
    enum class Next { Continue, Return };

    // Start-up: the early decisions and returns, then the job's opening.
    Next StartUp();
    Next OpenJob();
    Next LoadJobFile();
    void DescribeRun();
    void ReadOptions();
    void CreateIterators();

    // The copy loop.
    void CopyLoop();
    void ReadRestoreMap();
    void BuildBackupMap();
    // A backup none of whose sources holds a file, over a target that holds
    // an earlier backup: raises, naming the sources, before the target is
    // prepared or written (JobSourceCheck.cpp).
    void RefuseBackupOfNothing();
    // Whether the job's first target holds a backup: the first volume of an
    // archive, or a plain copy's record of its sources.
    bool TargetHoldsBackup();
    // The current source's file system; the empty handle when it cannot be
    // opened, which is named once in an ERROR line.
    Core::MReference<Core::IFileSystem> OpenSource();
    void PrepareMedia();
    bool QuestionUnanswered();
    void RunSource();
    // The target's location when it is a local folder at or below the
    // current source, which the walk then passes over.
    std::optional<Core::MPathString> TargetInsideSource();
    // WARNING 500 for every folder the walk could not make.
    void ReportFolderFailures(MFileSystemIterator& walk);
    void ReadContinuation();
    // The root of the backup that "From" names (Core::BackupRootUrl) into
    // backupUrl_; raises, naming it, when it names none.
    void ResolveFrom();
    // The file system of the backup a restore or verify reads, opened on its
    // root once: at backupUrl_, or, when that opens nothing, at the root of
    // the current source's backup.
    Core::MReference<Core::IFileSystem> BackupRoot();
    void ReportLeftOut(Core::IFileSystem& source, const Core::MString& walkRoot);
    void CopyFile(MFileSystemIterator& files);
    // archiveBitSet: the walk found the entry's archive bit set. True when
    // the file came to its end (and the run goes on).
    bool StepFile(IFileSystemIterator& files, const FileSystemOperationRef& op, const Core::MString& currentPath,
                  bool archiveBitSet);
    bool ConvertStepFailure(IFileSystemIterator& files, const FileSystemOperationRef& op);
    // ERROR 763 and stop state 2, once; the line names the file and the
    // reason that failure (a failure's text) gives.
    void TargetWriteFailed(const std::string& failure);
    // Whether the restore's current file runs on into a volume that is not
    // beside the one restored from; then a warning names it, and it is not
    // written.
    bool RunsOnIntoMissingVolume(const Core::MString& currentPath);
    // Removes the target file of a restore that failed part way.
    void RemovePartialFile(IFileSystemIterator& files, const FileSystemOperationRef& op);
    // The restored files that a target wrote behind (IO/IWritesBehind.h)
    // and could not write, each a WARNING as a file that fails while it is
    // copied: with wait once all of them are written. Every other event
    // waits for them first, so that the log keeps the order of the files.
    void ReportWriteFailures(bool wait);
    // Once per run: a WARNING when the archive restored from had no readable
    // index, so that entries the scan of its blocks missed are not lost in
    // silence.
    void WarnOfRebuiltIndex(const Core::MReference<Core::IFileSystem>& source);
    void SendStatus(const FileSystemOperationRef& op);
    void ReadAnswer();
    void VolumeFull(IFileSystemIterator& files);
    bool VolumeHasRoom() const;
    void CheckVolume(int volume);

    // Completion.
    void Complete();
    void WriteNoFilesWarning();
    void CloseTarget();
    void WriteRecords();
    void WriteCompletionLines(bool recordsDue);
    void WriteFinalStatus();
    void RestoreJobFromCopy();
    // Removes the copy of the job file that this run wrote, if it did.
    void RemoveJobCopy();
    void ReportError(const Core::MString& message, bool isError);
    void WriteFailureLines();
    void Close();
    // Starts the verify run and waits for its end; the exit status becomes
    // StatusAfterVerify of the backup's and the verify's.
    void RestartForVerify();
    int WaitForVerifyRun(Core::Platform::ChildProcess& verify);
    static int StatusAfterVerify(int backupStatus, int verifyStatus);

    bool RecordsDue() const;
    bool VerifyPending() const;
    void Wait(uint32_t milliseconds);
    void Caption(const char* stage);
    void CatchUpCaption();
    // The throughput line's progress on the terminal (RunTerminal.h).
    struct Throughput;
    void ShowOnTerminal(const Throughput& line);
    void Event(EventType type, int code, const Core::MString& text);

    JobRunHost& host_;
    int exitStatus_ = kJobExitFailed;

    // Start-up state.
    uint32_t session_ = 0;
    Core::MString mode_{"Unknown"};
    Core::MString jobArgument_{""};
    Core::MString jobPath_{""};
    Core::MString jobName_{""};
    Core::MString tempJobPath_{""};
    bool jobCopyWritten_ = false;  // this run wrote tempJobPath_
    Core::MString targetText_{""};
    Core::MString afterCommand_{""};
    int commandsNotStarted_ = 0;  // before and after items that could not start
    Core::MString scheduleId_{""};
    int verifyLevel_ = 0;
    std::unique_ptr<Core::Platform::NamedLock> jobLock_;
    int stopState_ = 0;  // 0 running, 1 stopped by the user, 2 target or source failed
    bool moreParts_ = false;
    bool indexRebuiltWarned_ = false;
    bool continuationWarned_ = false;
    int verifySetting_ = 0;
    bool eraseDisc_ = false;
    bool resetArchiveBit_ = true;
    Core::MReference<Core::IFileSystem> jobFolder_;
    JobNodeRef jobList_;
    JobNodeRef job_;
    FileSystemOperationRef operation_;
    std::unique_ptr<WatchDogObserver> watchDog_;
    Core::MReference<MTargetIterator> targets_;
    std::array<MediaObserver*, 5> observers_{};
    Core::MReference<MSourceIterator> sources_;
    bool hasSource_ = false;
    bool hasTarget_ = false;
    int64_t totalSize_ = 0;
    int64_t totalFiles_ = 0;

    // Copy-loop state.
    std::unique_ptr<LocationMap> locationMap_;
    Core::MString backupUrl_{""};
    Core::MReference<Core::IFileSystem> backupRoot_;
    Core::MString resumeFile_{""};
    int64_t resumePosition_ = 0;
    Core::MString continueFile_{""};
    int64_t continuePosition_ = 0;
    // In a restore: the file whose copy the volume restored from holds only
    // the start of (its rest is in the volume after it), and that volume's
    // number.
    Core::MString runOnFile_{""};
    int runOnVolume_ = 0;
    int locationMapVolume_ = 0;
    int64_t freeSpace_ = 0;
    int64_t lastWritten_ = 0;
    int64_t bytesRead_ = 0;
    int64_t bytesWritten_ = 0;
    int filesDone_ = 0;
    // The files copied (or compared) to their end: what the summary counts.
    int filesCompleted_ = 0;
    int volume_ = 1;
    int stepCounter_ = 0;
    uint32_t startTick_ = 0;
    uint32_t lastStatusTick_ = 0;
    // When the copy loop last read the action file.
    uint32_t lastAnswerTick_ = 0;
    // When the copy loop last let the form handle its events.
    uint32_t lastMessagesTick_ = 0;
    // The throughput line of the latest status update that did not turn the
    // event loop: the caption only shows when events are handled, so it is
    // made then, or once the copy loop ends (ThroughputCaption's arguments).
    struct Throughput {
        int64_t bytesRead;
        int64_t bytesWritten;
        int filesDone;
        uint32_t elapsedMs;
        Core::MString currentFile;
    };
    std::optional<Throughput> captionBehind_;
    // The stage that Caption named last and the form has not been given yet.
    const char* stageBehind_ = nullptr;
    int fileWarnings_ = 0;
    bool reportingWriteFailures_ = false;
    bool targetPassedOver_ = false;  // its warning is written once a run
    // The sources (URLs) that could not be opened: the others are backed up
    // whole, and the run then fails.
    std::set<std::string> unopenedSources_;

    // Completion state.
    bool completed_ = false;

    // Where a person watching from a terminal sees the run.
    RunTerminal terminal_;
    // Shows the media questions there (declared after terminal_).
    TerminalQuestion terminalQuestion_{terminal_};
};
