// The forced end of an editor that does not end after its main window
// closed: one second after the close, a thread of its own (so that a hung
// main thread is ended too) writes three lines to "errors.log" and ends the
// process with exit status 1. It never cuts a job save that runs
// (JobSaveRunning): it waits until no save has run for 100 ms, so that a
// page saving its jobs one after the other finishes them all; and once the
// orderly end has begun (IsClosing), it gives that end its closing pause.
//
// Only the editor program arms it (the plug-in "Tabs" enables it when it
// makes the main window); a test that builds windows itself never ends.
#pragma once

namespace Frame {

// Lets ArmCloseWatcher start the watcher in this process.
void EnableCloseWatcher();

// Starts the watcher once, when enabled; later calls change nothing.
void ArmCloseWatcher();

}  // namespace Frame
