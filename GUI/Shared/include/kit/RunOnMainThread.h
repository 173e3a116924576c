// Running a piece of work on the application's main (GUI) thread, the one
// thread that may touch widgets.
#pragma once

#include <functional>

namespace Kit {

// Runs work on the main thread. Called there, or without an application
// object, it runs at once. From another thread it is queued to the main
// thread's event loop; with wait the caller blocks until it has run (the main
// thread must then not be waiting for the caller), otherwise it returns at
// once. A failure that work raises reaches a waiting caller; a queued work's
// failure is logged.
void RunOnMainThread(std::function<void()> work, bool wait);

// Whether the calling thread is the main thread of the application object
// (true without one: nothing else is there to run widgets).
bool OnMainThread();

// Whether a window can wait for a person: a widget application drawing on a
// real display (not the offscreen or minimal platform).
bool HasDisplay();

}  // namespace Kit
