// The scheduler running in this process: configured from the settings, the
// folder watcher on its own thread, and the main thread looking every 512 ms
// for the signal that stops it.
#pragma once

enum class SessionKind {
    Service,  // started by a back end: stops on SIGTERM or SIGHUP, holds the service lock
    Console,  // --debug: stops on SIGINT, SIGTERM or SIGHUP
};

// Blocks the stopping signals in this thread before any other thread exists,
// so that every thread started later leaves them to the main loop.
void BlockStopSignals();

// Runs the scheduler until a stopping signal came: the exit code.
int RunSchedulerSession(SessionKind kind);
