// The job's before and after commands ("Settings/Actions/ExecBeforeBackup"
// and ".../ExecAfterBackup").
//
// A command text is cut into items by the comma-text rule (StringList.h), so
// a command with arguments is quoted as one item:
//
//     "backup.cmd %JOB_RESULT%;;timeout=60;show", ::wait;3;, report.txt
//
// Each item has its placeholders filled in (%JOB_NAME%, %BACKUP_FILE%,
// %JOB_RESULT%, any other name as a path variable), its options after ";;"
// read (task=, min_time=, exp_time=, timeout=, nowait, show), and is then
// started and waited for while the status file shows the wait. "::wait;n;"
// waits n seconds. Nothing runs through a shell: an item whose first word
// names an executable file (a program, or a script that runs through its own
// "#!" line, whatever its name ends in), and one holding ".exe" or ".cmd", is
// a program, split into arguments and executed, found in the script folder
// or else in PATH; an item that names a file that is not executable (or an
// address) is a document opened with xdg-open; anything else cannot start.
// Both run in the script folder.
#pragma once

#include "Platform/ProcessLauncher.h"
#include "String/MString.h"

// Runs the items of command in order, with the job path (its text before the
// first ".xml" is %JOB_NAME% and the job name of the log lines), the backup
// file and the job result ("Starting", "Completed" or "Failed"). An item
// that cannot be started (nothing of that name to run or open, a file that
// cannot be executed) is logged as WARNING 982 "Command Failed': <item>",
// one still running at its time-out as WARNING 938 "Command Timed Out:
// <item>" (it keeps running, and is reaped in the background once it ends).
// Answers how many items could not be started (the run then completes with
// warnings). Failures carry the function code 20085165.
int RunJobCommand(Core::MString command, Core::MString jobPath, Core::MString backupFile, Core::MString jobResult);

// The process of the command started last.
class ProcessTask {
public:
    // Starts command in the script folder: a program when its first word
    // names an executable file or it holds ".exe" or ".cmd", else a document
    // when it names one. True when it was started.
    bool Start(const Core::MString& command, bool show);
    bool StartProgram(const Core::MString& command, const Core::MString& folder, bool show);
    bool OpenDocument(const Core::MString& command, const Core::MString& folder, bool show);
    // True once the process started last has ended; false while it runs and
    // when none was started.
    bool IsFinished();

private:
    // Keeps child; the one before goes on running and is reaped in the
    // background.
    void SetProcess(Core::Platform::ChildProcess child);

    Core::Platform::ChildProcess child_;
};

// The process's task.
ProcessTask& GetProcessTask();

// The item with its placeholders filled in. A name that nothing resolves
// stays as written and the scan goes on behind it.
Core::MString FillPlaceholders(const Core::MString& item, const Core::MString& jobBase,
                               const Core::MString& backupFile, const Core::MString& jobResult);
