// What kind of run this process is: the values that the job start-up reads
// from the command line and sets once, and that the iterators, the copy
// loop, the end of the job, the command runner and the logs read. One set
// per process, used by the job's thread (the watchdog reads none of them).
#pragma once

#include "String/MString.h"

struct RunFlags {
    bool verifyRun = false;      // the verify level is not 0
    bool restoreRun = false;     // the job name begins with "_restore"
    bool volumesSpanned = false;
    int volumesCompleted = 0;
    bool allVolumesVerified = false;
    int failedVolumeChecks = 0;
    bool restoreToOriginal = false;
    // Written after the job name into every engine line of "cairnstow.log":
    // empty until the job's mode is known, then "BACKUP" or "RESTORE" (a
    // verify run keeps the tag of the job it verifies); "GENERAL" in a
    // process that runs no job.
    Core::MString logTag{""};
};

// The process's flags, all 0 and the empty tag until the start-up sets them.
RunFlags& GetRunFlags();
