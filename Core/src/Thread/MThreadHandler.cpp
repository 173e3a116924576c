#include "Thread/MThreadHandler.h"

#include "Container/MListImplList.h"
#include "Object/Exception.h"
#include "Platform/System.h"
#include "Thread/MCriticalSection.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Core {

namespace {

constexpr int kGetInstanceCode = 53870142;
constexpr int kRunThreadCode = 61724093;
constexpr int kRunCode = 47290385;
constexpr int kCloseCode = 58316027;
constexpr int kCloseThreadHandlerCode = 58316028;
constexpr int kShutdownCode = 58316029;
constexpr int kQueueNotValidCode = 36158240;
constexpr int kWorkerLoopCode = 72049516;
constexpr int kDispatcherLoopCode = 72049517;
constexpr int kErrorInThreadCode = 83526071;
constexpr int kUnknownErrorInThreadCode = 83526072;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Passes over the queue are at least this far apart.
constexpr auto kPassInterval = 10ms;
// How long Close gives stopped work to end: the 100 ms before the terminate
// flags and the 500 ms after them.
constexpr auto kCloseWait = 600ms;

constexpr int kCapSysNice = 23;

using ThreadQueue = IList<MReference<MThread>>;

}  // namespace

class ThreadPool;

// A worker: runs the job the dispatcher gives it, then waits for the next.
class AThread {
public:
    AThread(ThreadPool& pool, int index) : pool(pool), index(index) {}

    // The worker thread's life: record its id, then run jobs until the pool
    // is closed and no job is left.
    void Loop(std::latch& started);

    // Called by the dispatcher while this worker is idle: gives it a thread
    // object taken from the queue, with its priority applied first. Once
    // Close has begun the thread object is marked done instead: no new work
    // starts then.
    void HandOver(const MReference<MThread>& entry);

    ThreadPool& pool;
    const int index;
    std::atomic<int> tid{0};
    std::atomic<ThreadPriority> priority{ThreadPriority::Normal};  // last requested
    // Under the pool's mutex. Set only by the dispatcher while empty, cleared
    // only by the worker; only moved in and out under the lock.
    MReference<MThread> job;
    std::condition_variable wake;
    bool ended = false;  // under the pool's mutex
    std::thread thread;

private:
    // Runs the job's runnable, logging a failure, then releases the runnable.
    void RunJob(MThread& thread);
};

// The pool's state, once per process. Made by the first GetInstance and never
// destroyed, so that threads still running at exit never touch freed memory.
class ThreadPool {
public:
    std::mutex mutex;
    std::condition_variable dispatcherWake;
    std::condition_variable threadEnded;
    unsigned long changes = 0;  // under mutex: appends, idle workers, resumes
    bool closed = false;        // under mutex
    std::atomic<bool> terminate{false};  // written under mutex
    bool dispatcherEnded = false;        // under mutex
    AThread* workers[MThreadHandler::kWorkers] = {};
    std::thread dispatcher;
    MReference<ThreadQueue> queue;  // oldest first; only the dispatcher and Close take entries out
    MReference<MThreadHandler> instance;
    const int creatorPid = ::getpid();
};

namespace {

std::atomic<ThreadPool*> thePool{nullptr};
thread_local int currentWorker = -1;

ThreadPool& ThePool() { return *thePool.load(std::memory_order_acquire); }

// The pool, when this process made one. A forked child inherits the memory
// of its parent's pool but none of its threads.
ThreadPool* OwnPool() {
    ThreadPool* pool = thePool.load(std::memory_order_acquire);
    return pool != nullptr && pool->creatorPid == ::getpid() ? pool : nullptr;
}

// Whether the process holds CAP_SYS_NICE in its effective set.
bool HasSysNice() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) != 0) continue;
        const unsigned long long caps = std::stoull(line.substr(7), nullptr, 16);
        return (caps >> kCapSysNice) & 1u;
    }
    return false;
}

// Workers are reused, so a priority is applied only where the worker can be
// brought back to normal afterwards; otherwise it is recorded only.
bool CanRestoreNormalPriority() {
    static const bool can = [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NICE, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 20))
            return true;
        return HasSysNice();
    }();
    return can;
}

int NiceOf(ThreadPriority priority) {
    switch (priority) {
        case ThreadPriority::Lowest: return 10;
        case ThreadPriority::Lower: return 5;
        case ThreadPriority::Higher: return -5;
        case ThreadPriority::Highest: return -10;
        case ThreadPriority::TimeCritical: return -20;
        default: return 0;
    }
}

// Idle is the SCHED_IDLE class; the others are nice values of the normal class.
void SetPlatformPriority(int tid, ThreadPriority priority) {
    sched_param param{};
    if (priority == ThreadPriority::Idle) {
        ::sched_setscheduler(tid, SCHED_IDLE, &param);
        return;
    }
    if (::sched_getscheduler(tid) == SCHED_IDLE) ::sched_setscheduler(tid, SCHED_OTHER, &param);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceOf(priority));
}

void ApplyPriority(AThread& worker, ThreadPriority priority) {
    worker.priority.store(priority, std::memory_order_release);
    if (CanRestoreNormalPriority()) SetPlatformPriority(worker.tid.load(std::memory_order_acquire), priority);
}

// The queue's length, read under the library-wide lock: a thread that holds
// that lock can queue several thread objects that the next pass then sees
// together.
int QueueLength(ThreadQueue& queue) {
    EnterGlobalLock();
    struct Leave {
        ~Leave() { LeaveGlobalLock(); }
    } leave;
    return queue.Count();
}

// The first idle worker, 0 to 15; null when all are busy. Only the
// dispatcher gives out jobs, so an idle worker stays idle until it does.
AThread* FirstIdleWorker(ThreadPool& pool) {
    std::lock_guard lock(pool.mutex);
    for (AThread* worker : pool.workers)
        if (!worker->job.IsValid() && !worker->ended) return worker;
    return nullptr;
}

bool HasStartableEntry(ThreadQueue& queue) {
    for (int i = 0; i < QueueLength(queue); ++i)
        if (!queue.Get(i)->Suspended()) return true;
    return false;
}

// One pass. Returns whether an entry that could start now is left for the next.
bool Pass(ThreadPool& pool) {
    ThreadQueue& queue = *pool.queue;
    for (int i = 0; !pool.terminate.load() && i < QueueLength(queue); ++i) {
        if (queue.Get(i)->Suspended()) continue;
        AThread* worker = FirstIdleWorker(pool);
        if (worker == nullptr) continue;
        worker->HandOver(queue.Take(i));
    }
    return !pool.terminate.load() && FirstIdleWorker(pool) != nullptr && HasStartableEntry(queue);
}

// Waits until the next pass is due: 10 ms after the last one when work is
// waiting for it, otherwise once something has changed since `seen` (and no
// sooner than 10 ms after the last pass). Close ends the wait.
void WaitForNextPass(ThreadPool& pool, unsigned long seen, bool workLeft, Clock::time_point lastPass) {
    std::unique_lock lock(pool.mutex);
    const auto terminated = [&] { return pool.terminate.load(); };
    if (!workLeft) pool.dispatcherWake.wait(lock, [&] { return terminated() || pool.changes != seen; });
    pool.dispatcherWake.wait_until(lock, lastPass + kPassInterval, terminated);
}

// The dispatcher thread: runs the pool's Run until the pool is closed. A
// failure is logged and the dispatching goes on, so that queued work is not
// stranded.
void RunDispatcher(ThreadPool& pool, const MReference<IRunnable>& runnable) {
    while (!pool.terminate.load()) {
        try {
            runnable->Run();
        } catch (...) {
            LogCaught(kDispatcherLoopCode);
            std::unique_lock lock(pool.mutex);
            pool.dispatcherWake.wait_for(lock, kPassInterval, [&] { return pool.terminate.load(); });
        }
    }
    std::lock_guard lock(pool.mutex);
    pool.dispatcherEnded = true;
    pool.threadEnded.notify_all();
}

bool AllThreadsEnded(ThreadPool& pool) {
    if (!pool.dispatcherEnded) return false;
    for (AThread* worker : pool.workers)
        if (!worker->ended) return false;
    return true;
}

ThreadPool* CreatePool() {
    auto* pool = new ThreadPool;
    pool->queue = MReference<ThreadQueue>(new MListImplList<MReference<MThread>>);
    pool->instance = MReference<MThreadHandler>(new MThreadHandler);
    thePool.store(pool, std::memory_order_release);
    std::latch started(MThreadHandler::kWorkers);
    for (int i = 0; i < MThreadHandler::kWorkers; ++i) {
        AThread* worker = pool->workers[i] = new AThread(*pool, i);
        worker->thread = std::thread([worker, &started] { worker->Loop(started); });
    }
    started.wait();
    pool->dispatcher = std::thread(
        [pool, runnable = MReference<IRunnable>(pool->instance)] { RunDispatcher(*pool, runnable); });
    return pool;
}

}  // namespace

void AThread::Loop(std::latch& started) {
    tid.store(Platform::CurrentThreadId(), std::memory_order_release);
    currentWorker = index;
    started.count_down();
    std::unique_lock lock(pool.mutex);
    for (;;) {
        wake.wait(lock, [&] { return job.IsValid() || pool.terminate.load(); });
        if (!job.IsValid()) break;  // closed and idle
        MThread* current = nullptr;
        lock.unlock();
        try {
            current = &*job;
            RunJob(*current);
        } catch (...) {
            LogCaught(kWorkerLoopCode);
        }
        lock.lock();
        // Done only once this worker is idle again, so that a creator that
        // sees Done finds the worker free for its next thread.
        if (current != nullptr) current->Finish();
        MReference<MThread> finished = std::move(job);
        ++pool.changes;
        pool.dispatcherWake.notify_one();
        lock.unlock();
        finished = MReference<MThread>();  // may destroy the thread object: never under the lock
        lock.lock();
    }
    ended = true;
    pool.threadEnded.notify_all();
}

void AThread::HandOver(const MReference<MThread>& entry) {
    MThread& thread = *entry;
    MReference<MThread> given = entry;
    bool abandoned;
    {
        std::lock_guard lock(pool.mutex);
        abandoned = pool.terminate.load();
        if (!abandoned) {
            thread.SetWorker(this);
            job = std::move(given);
        }
    }
    if (abandoned)
        thread.Abandon();
    else
        wake.notify_one();
}

void AThread::RunJob(MThread& thread) {
    {
        const MReference<IRunnable> runnable = thread.CopyRunnable();
        MThread::running_ = &thread;
        try {
            runnable->Run();
        } catch (const Exception& e) {
            const std::string text = std::to_string(kErrorInThreadCode) + ",Error in thread: " + e.Message() + ", " +
                                     getErrorMsg();
            LogException(text.c_str());
        } catch (...) {
            const std::string text = std::to_string(kUnknownErrorInThreadCode) + ",Error in thread, " + getErrorMsg();
            LogException(text.c_str());
        }
        MThread::running_ = nullptr;
    }
    thread.TakeRunnable();  // released here, before the thread reports done
}

MReference<MThreadHandler> MThreadHandler::GetInstance() {
    return Guarded(kGetInstanceCode, [] {
        static ThreadPool* const pool = CreatePool();
        return pool->instance;
    });
}

void MThreadHandler::RunThread(MReference<MThread> thread) {
    Guarded(kRunThreadCode, [&] {
        ThreadPool& pool = ThePool();
        const auto refuse = [&] {
            const int error = errno;  // before the thread is abandoned
            thread->Abandon();
            RaiseWithSystemText(kQueueNotValidCode, "queue not valid", error);
        };
        {
            std::unique_lock lock(pool.mutex);
            if (pool.closed) {
                lock.unlock();
                refuse();
            }
        }
        // The append holds only the queue's own lock. Holding the library-wide
        // lock around it could deadlock: a take in a pass may release another
        // object, whose memory is freed under that lock.
        pool.queue->Add(thread);
        bool accepted;
        {
            std::lock_guard lock(pool.mutex);
            accepted = !pool.closed;
            if (accepted) ++pool.changes;
        }
        // Close began meanwhile and may have emptied the queue before this
        // append: nobody would ever start or finish the entry.
        if (!accepted) refuse();
        pool.dispatcherWake.notify_one();
    });
}

void MThreadHandler::Run() {
    Guarded(kRunCode, [] {
        ThreadPool& pool = ThePool();
        while (!pool.terminate.load()) {
            unsigned long seen;
            {
                std::lock_guard lock(pool.mutex);
                seen = pool.changes;
            }
            const Clock::time_point passStart = Clock::now();
            const bool workLeft = Pass(pool);
            WaitForNextPass(pool, seen, workLeft, passStart);
        }
    });
}

void MThreadHandler::Close() {
    Guarded(kCloseCode, [] {
        ThreadPool* pool = OwnPool();
        if (pool == nullptr) return;
        std::vector<MReference<MThread>> running;
        running.reserve(kWorkers);  // no reallocation: no count may drop under the lock
        {
            std::lock_guard lock(pool->mutex);
            if (pool->closed) return;
            pool->closed = true;
            pool->terminate.store(true);
            for (AThread* worker : pool->workers)
                if (worker->job.IsValid()) running.push_back(worker->job);
        }
        pool->dispatcherWake.notify_all();
        for (AThread* worker : pool->workers) worker->wake.notify_all();
        for (const auto& thread : running) GuardedNoThrow(kCloseCode, [&] { thread->AskStop(false); });
        running.clear();
        {
            std::unique_lock lock(pool->mutex);
            pool->threadEnded.wait_for(lock, kCloseWait, [&] { return AllThreadsEnded(*pool); });
        }
        // What is still queued will never start: ask it to stop and mark it done.
        ThreadQueue& queue = *pool->queue;
        while (queue.Count() > 0) {
            const MReference<MThread> thread = queue.Take(0);
            GuardedNoThrow(kCloseCode, [&] { thread->AskStop(false); });
            thread->Abandon();
        }
        // Ended threads only return from their functions; a worker still busy
        // with a job that ignores Stop ends after it. Neither touches anything
        // that is ever freed, so they are let go rather than joined.
        for (AThread* worker : pool->workers) worker->thread.detach();
        pool->dispatcher.detach();
    });
}

int MThreadHandler::CurrentWorker() { return currentWorker; }

ThreadPriority MThreadHandler::WorkerPriority(int worker) {
    ThreadPool* pool = thePool.load(std::memory_order_acquire);
    if (pool == nullptr || worker < 0 || worker >= kWorkers) return ThreadPriority::Normal;
    return pool->workers[worker]->priority.load(std::memory_order_acquire);
}

void MThreadHandler::QueueChanged() {
    ThreadPool* pool = thePool.load(std::memory_order_acquire);
    if (pool == nullptr) return;
    {
        std::lock_guard lock(pool->mutex);
        ++pool->changes;
    }
    pool->dispatcherWake.notify_one();
}

void MThreadHandler::SetWorkerPriority(AThread* worker, int level) { ApplyPriority(*worker, PriorityOfLevel(level)); }

void CloseThreadHandler() {
    Guarded(kCloseThreadHandlerCode, [] {
        if (OwnPool() != nullptr) MThreadHandler::GetInstance()->Close();
    });
}

// Closes the pool when the library's static objects are destroyed (unload,
// end of the process). Close waits a bounded time and joins nothing, so the
// exit never hangs on a busy worker.
class DetectShutdown {
public:
    DetectShutdown() = default;
    DetectShutdown(const DetectShutdown&) = delete;
    DetectShutdown& operator=(const DetectShutdown&) = delete;
    ~DetectShutdown() {
        GuardedNoThrow(kShutdownCode, [] {
            if (OwnPool() != nullptr) MThreadHandler::GetInstance()->Close();
        });
    }
};

namespace {
const DetectShutdown detectShutdown;
}  // namespace

}  // namespace Core
