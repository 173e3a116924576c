// The run as a whole: start-up, copy loop and completion inside the job
// body's guarded block, the error lines of a body that raised, then the
// failure lines, the closing and the verify restart. The stretches live in
// JobStartup.cpp, JobCopyLoop.cpp and JobCompletion.cpp.
#include "JobRun.h"

#include "BackupLog.h"
#include "EngineLog.h"
#include "JobStatusFiles.h"
#include "SourceIterator.h"
#include "MTargetIterator.h"
#include "Object/Exception.h"
#include "Platform/LogAppend.h"
#include "Platform/NamedLock.h"
#include "Platform/System.h"
#include "RunFlags.h"
#include "StopRequest.h"
#include "WatchDog.h"

using Core::MString;

namespace {

constexpr int kJobBodyCode = 54396377;

}  // namespace

JobRun::JobRun(JobRunHost& host) : host_(host) {}

JobRun::~JobRun() = default;

void JobRun::Execute() {
    struct CaptionAtEnd {
        JobRun& run;
        ~CaptionAtEnd() {
            try {
                run.CatchUpCaption();
            } catch (...) {
                // the caption stays as it was
            }
        }
    } captionAtEnd{*this};
    try {
        if (StartUp() == Next::Return) return;
        Next body = Next::Continue;
        try {
            body = Core::Guarded(kJobBodyCode, [&] {
                if (OpenJob() == Next::Return) return Next::Return;
                CopyLoop();
                Complete();
                return Next::Continue;
            });
        } catch (const Core::Exception& failure) {
            ReportError(MString(failure.Message().c_str()), true);
        } catch (...) {
            ReportError(MString(""), false);
        }
        if (body == Next::Continue) {
            WriteFailureLines();
            Close();
            RestartForVerify();
        }
    } catch (const Core::Exception& failure) {
        // A failure of the failure lines, the closing or the restart: the
        // closing and the restart are left out; the lock goes with the process.
        Event(EventType::Error, ModeEventCode(mode_, 974), MString("Error: ") + MString(failure.Message().c_str()));
        exitStatus_ = kJobExitFailed;
        Wait(1000);
        host_.CloseForm();
    } catch (...) {
        Event(EventType::Error, ModeEventCode(mode_, 974), MString("Error: Unknown Error"));
        exitStatus_ = kJobExitFailed;
        Wait(1000);
        host_.CloseForm();
    }
    RemoveJobCopy();
    DestroyUserInteraction();
    DestroyStatusUpdate();
    // A run whose record was not all written may have its data right, but
    // not its logs, and one whose command could not start did not do all it
    // was told: neither counts as clean.
    if (exitStatus_ == kJobExitCompleted && (Core::Platform::LogTextLost() || commandsNotStarted_ > 0))
        exitStatus_ = kJobExitFileWarnings;
}

void JobRun::ReportError(const MString& message, bool isError) {
    if (isError)
        Event(EventType::Error, ModeEventCode(mode_, 921), MString("Error: ") + message);
    else
        Event(EventType::Error, ModeEventCode(mode_, 922), MString("Unknown Error"));
    Wait(1000);
}

void JobRun::Wait(uint32_t milliseconds) { Core::Platform::SleepMs(milliseconds); }

// The caption shows only when the form handles its events: the copy loop's
// turns of the event loop, and the application's loop once the run has
// returned. Until then only the latest caption is kept.
void JobRun::Caption(const char* stage) {
    captionBehind_.reset();  // a later caption hides the line not yet shown
    stageBehind_ = stage;
}

void JobRun::ShowOnTerminal(const Throughput& line) {
    RunProgress progress;
    progress.task = GetRunFlags().verifyRun ? "Verifying Files" : "Copying Files";
    progress.filesDone = line.filesDone;
    progress.totalFiles = totalFiles_;
    progress.bytesDone = line.bytesRead;
    progress.totalBytes = totalSize_;
    progress.currentFile = line.currentFile.view();
    terminal_.ShowProgress(progress);
}

void JobRun::Event(EventType type, int code, const MString& text) {
    ReportWriteFailures(true);
    LogEvent(jobName_, type, code, text);
    // While the log has no folder it writes its lines to standard error itself.
    if (BackupLog::Path().empty()) return;
    if (type == EventType::Error) terminal_.Error(text.view());
    if (type == EventType::Warning) terminal_.Warning(text.view());
}
