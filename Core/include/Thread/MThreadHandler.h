// The process-wide worker pool that runs the work of every MThread.
//
// Sixteen worker threads and one dispatcher thread, made by the first
// GetInstance and never destroyed. MThread::Run appends the thread object to
// the pool's queue; the dispatcher goes over the queue in passes at least
// 10 ms apart and hands each entry that is not held back to the first idle
// worker (0 to 15). A take moves the rest of the queue up while the pass goes
// on to the next position, so the entry right behind a taken one waits for
// the next pass. Workers that have nothing to do sleep; the dispatcher sleeps
// while nothing could be dispatched.
//
// Close (also run when the library is unloaded) ends the pool: no new work is
// taken, queued and running work is asked to stop, the threads end within a
// bounded wait, and work that never started is marked done.
#pragma once

#include "Object/MReference.h"
#include "Thread/IRunnable.h"
#include "Thread/MThread.h"

namespace Core {

class AThread;

// Virtual operations in slot order: those of IObject, Run, Stop. The pool's
// state lives in its source unit, once per process; this object has none.
class MThreadHandler : public IRunnable {
public:
    static constexpr int kWorkers = 16;

    // The one pool; the first call makes it with its workers and dispatcher.
    static MReference<MThreadHandler> GetInstance();

    // Appends thread to the queue; does not wait for a worker. Raises "queue
    // not valid" once the pool is closed (the thread is then marked done).
    void RunThread(MReference<MThread> thread);

    // The dispatcher's loop, run by the dispatcher thread; returns once the
    // pool is closed.
    void Run() override;

    // Does nothing.
    void Stop() override {}

    // Ends the pool; a second call does nothing. Takes no new work, asks every
    // queued and running thread object to stop, waits at most 600 ms for the
    // workers and the dispatcher to end, then marks the work that never
    // started done. A worker whose job ignores Stop is left to finish it and
    // then ends on its own.
    void Close();

    // The index of the pool worker that the calling thread is, -1 for any
    // other thread.
    static int CurrentWorker();

    // The platform priority last requested for a worker (0..15). It is
    // recorded always, and applied to the platform thread only where the
    // process may restore normal priority afterwards (CAP_SYS_NICE or a
    // sufficient RLIMIT_NICE).
    static ThreadPriority WorkerPriority(int worker);

private:
    friend class MThread;

    // A held-back thread was resumed: the dispatcher looks again. No effect
    // before the pool exists.
    static void QueueChanged();

    // Records and applies the priority of level for the worker's thread.
    static void SetWorkerPriority(AThread* worker, int level);
};

// Closes the pool if one was made; no effect otherwise.
void CloseThreadHandler();

}  // namespace Core
