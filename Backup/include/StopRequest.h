// SIGTERM, SIGINT and SIGHUP as the user's Stop. The tray's kill-job
// command, a service stop and the end of a session send SIGTERM, Ctrl-C in
// a terminal SIGINT, a terminal closed SIGHUP; a running job then ends
// through its Stop path (its lines, the temporary archive removed, the
// "Failed" status, the after-command) instead of dying with a half-written
// status, archive or job file.
#pragma once

#include <cstdint>

// From now on a SIGTERM, SIGHUP or SIGINT only marks the stop request (the
// handler does nothing else). A SIGINT or SIGHUP that the process was started
// ignoring (a background job of a shell, nohup) stays ignored. Safe to call
// again.
void HearStopSignals();

// True once a SIGTERM, SIGHUP or SIGINT has arrived, or RequestStop was called.
bool StopRequested();

// Marks the stop request as the signals do.
void RequestStop();

// Sleeps milliseconds, in slices short enough that a stop request ends the
// sleep within a tenth of a second; false when one did (or was there).
// Every wait of a run that has no end of its own sleeps through it.
bool SleepUnlessStopped(uint32_t milliseconds);
