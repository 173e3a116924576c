// SIGTERM as the user's Stop. The tray's kill-job command, a service stop and
// the end of a session send it; a running job then ends through its Stop
// path (its lines, the "Failed" status, the after-command) instead of dying
// with a half-written status or job file.
#pragma once

#include <cstdint>

// From now on a SIGTERM only marks the stop request (the handler does
// nothing else). Safe to call again.
void HearTerminateAsStop();

// True once a SIGTERM has arrived, or RequestStop was called.
bool StopRequested();

// Marks the stop request as a SIGTERM does.
void RequestStop();

// Sleeps milliseconds, in slices short enough that a stop request ends the
// sleep within a tenth of a second; false when one did (or was there).
// Every wait of a run that has no end of its own sleeps through it.
bool SleepUnlessStopped(uint32_t milliseconds);
