// Re-entrant locks with owner tracking, the library-wide lock and the
// main-thread record.
#pragma once

#include <atomic>
#include <mutex>

namespace Core {

// A re-entrant lock that records its holder (thread id + 5, 0 when free) and
// the caller code of the outermost Enter. A contended Enter polls before it
// blocks; it always returns holding the section. Take it through ScopeLock.
class MCriticalSection {
public:
    MCriticalSection();
    ~MCriticalSection();
    MCriticalSection(const MCriticalSection&) = delete;
    MCriticalSection& operator=(const MCriticalSection&) = delete;

    // True when no thread holds the section.
    bool CanEnter() const { return owner_.load(std::memory_order_acquire) == 0; }

    // Returns when the calling thread holds the section; callerCode names the
    // calling place in reports about locks held too long.
    void Enter(int callerCode);

    // Enters like Enter when no other thread holds the section, and returns
    // whether it did; never waits.
    bool TryEnter(int callerCode);

    // Gives one level back; a section the caller does not hold is left alone.
    void Leave();

    int RecursionCount() const { return count_; }
    int LastCaller() const { return lastCaller_; }

private:
    std::mutex* section_;
    std::atomic<int> owner_{0};
    int count_ = 0;
    int lastCaller_ = -2;
};

// The one library-wide lock; re-entrant for its holder.
void EnterGlobalLock();
void LeaveGlobalLock();
// Holder of the library-wide lock as thread id + 5, 0 when free (a hint only).
int GlobalLockOwner();

// The id of the thread that owns the windows; 0 until set.
void SetMainThread(int threadId);
int GetMainThread();

}  // namespace Core
