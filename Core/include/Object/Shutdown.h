// The end of a process: closing the core services, and the closing flags that
// tell the parts of a process that it is about to end.
//
// The deliverable that decides to end calls SetClosing, which notifies the
// one hooked observer and then waits a little, longer while some part has
// asked for time with SetWaitClose. A plug-in that runs a thread of its own
// hooks an observer that stops that thread:
//
//     class StopWorker : public CloseObserver {
//         void OnClosing() override { worker.Stop(); worker.Join(); }
//     };
//     static StopWorker stopWorker;
//     HookClosing(&stopWorker);
#pragma once

namespace Core {

// Closes the object registry, the thread handler, the file-system handler and
// the plug-in handler, in this order. The first failure ends the call there
// (the later services stay open) and is raised under the function code
// 61425537.
void StopCore();

}  // namespace Core

// Told once per SetClosing that the process is about to end. The core library
// neither owns nor deletes an observer: it lives until the process ends.
class CloseObserver {
public:
    // Runs on the thread that called SetClosing, which waits for it. It may
    // wait for other threads to end, as long as those never need the calling
    // thread. A failure leaving it reaches the caller of SetClosing.
    virtual void OnClosing() = 0;

protected:
    ~CloseObserver() = default;
};

// Sets the closing flag (for good), calls the hooked observer's OnClosing,
// sleeps 1000 ms, then sleeps in steps of 100 ms while the wait-close flag is
// set. A second call notifies and waits again.
void SetClosing();

// Whether SetClosing has been called.
bool IsClosing();

// Asks SetClosing to wait until ResetWaitClose; the part that sets the flag
// must clear it, or SetClosing waits for ever. Any thread may call either.
void SetWaitClose();
void ResetWaitClose();

// Makes observer the one close observer, replacing any earlier one; null
// removes it.
void HookClosing(CloseObserver* observer);
