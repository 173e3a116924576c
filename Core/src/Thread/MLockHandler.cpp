/*
 * Gives threads exclusive, nestable locks on numeric ids. held_ maps an id to its owner and
 * nesting count, waiting_ maps a thread to the id it wants, and guard_ protects both. Lock records
 * the caller at once or lists it as a waiter and sleeps on freed_ until Unlock has removed the
 * holder's record. ClosesCycle follows both tables, so that a deadlock among these ids raises
 * instead of waiting.
 */
#include "Thread/ILockHandler.h"

#include "Object/Exception.h"
#include "Object/ReferenceTable.h"
#include "Platform/System.h"
#include "Thread/MCriticalSection.h"

#include <cerrno>
#include <chrono>

namespace Core {

namespace {

constexpr int kLockCode = 46182935;
constexpr int kUnknownLockCode = 51391563;
constexpr int kCycleCode = 58316207;
constexpr int kSuspectedDeadlockCode = 71629048;

// How often Lock yields while another thread holds the library-wide lock.
constexpr int kGlobalLockYields = 10;
// After this long a waiter logs the tables once as a suspected deadlock.
constexpr auto kSuspectAfter = std::chrono::milliseconds(1000);

unsigned long SelfId() { return static_cast<unsigned long>(Platform::CurrentThreadId()); }

void YieldToGlobalLockHolder() {
    // The 5 must match what SelfMark adds in MCriticalSection.cpp, because GlobalLockOwner returns
    // that mark; otherwise a holder of the global lock would yield to itself. After the last round
    // Lock goes on even if the lock is still held.
    const int self = Platform::CurrentThreadId() + 5;
    for (int i = 0; i < kGlobalLockYields; ++i) {
        const int owner = GlobalLockOwner();
        if (owner == 0 || owner == self) return;
        Platform::SleepMs(0);
    }
}

std::string Line(const LockSource& record) {
    return "oid: " + std::to_string(record.oid) + " tid:" + std::to_string(record.tid) +
           " count:" + std::to_string(record.count) + " from:" + std::to_string(record.from) + "\n";
}

}  // namespace

ILockHandler* ILockHandler::GetInstance() {
    static MLockHandler* const handler = new MLockHandler;  // never destroyed
    return handler;
}

// A lock of threadId itself does not count, which lets Lock nest. Lock calls this with guard_
// already held, so guard_ has to be recursive.
bool MLockHandler::IsLocked(unsigned long id, unsigned long threadId) {
    std::lock_guard hold(guard_);
    const auto found = held_.find(id);
    return found != held_.end() && found->second.tid != 0 && found->second.tid != threadId;
}

// Must follow an IsLocked check under the same hold of guard_: an existing record is taken to be
// the caller's own and is only counted up, keeping the caller code of the outermost lock.
void MLockHandler::DoLock(unsigned long id, int callerCode) {
    std::lock_guard hold(guard_);
    const auto found = held_.find(id);
    if (found == held_.end())
        held_.emplace(id, LockSource(id, SelfId(), callerCode, 1));
    else
        ++found->second.count;
}

void MLockHandler::DoUnlock(unsigned long id) {
    std::unique_lock hold(guard_);
    const auto found = held_.find(id);
    if (found == held_.end()) {
        hold.unlock();
        RaiseWithSystemText(kUnknownLockCode, "Unknown lock " + std::to_string(id), errno);
    }
    if (found->second.count > 1) {
        --found->second.count;
        return;
    }
    held_.erase(found);
    // Waiters share freed_ whatever id they want, so waking just one could pick a thread whose id
    // is still held.
    if (!waiting_.empty()) freed_.notify_all();
}

LockSource MLockHandler::Record(unsigned long id) {
    std::lock_guard hold(guard_);
    const auto found = held_.find(id);
    return found == held_.end() ? LockSource() : found->second;
}

// Needs guard_ held. If thread 1 holds 10, and thread 2 holds 20 and waits for 10, then thread 1
// asking for 20 is led from 20 to thread 2, on to 10 and back to itself: true.
bool MLockHandler::ClosesCycle(unsigned long id, unsigned long threadId) const {
    // Each thread waits for at most one id, so the chain has no branches; it
    // is at most as long as the table of waiters.
    unsigned long wanted = id;
    for (size_t step = 0; step <= waiting_.size(); ++step) {
        const auto holder = held_.find(wanted);
        if (holder == held_.end()) return false;
        if (holder->second.tid == threadId) return true;
        const auto waits = waiting_.find(holder->second.tid);
        if (waits == waiting_.end()) return false;
        wanted = waits->second.oid;
    }
    return false;
}

std::string MLockHandler::Report(unsigned long id, unsigned long threadId, int callerCode) const {
    const auto holder = held_.find(id);
    const LockSource owner = holder == held_.end() ? LockSource() : holder->second;
    std::string text = "timeout: " + std::to_string(threadId) + " entering " + std::to_string(id) + ":" +
                       RecordedTypeName(static_cast<int>(id)) + " from " + std::to_string(callerCode) + "\n";
    text += " already locked by: " + std::to_string(owner.tid) + " from " + std::to_string(owner.from) + "\n";
    text += "ILockHandler dump:\nlocks:\n";
    for (const auto& [key, record] : held_) text += Line(record);
    text += "waiting:\n";
    for (const auto& [key, record] : waiting_) text += Line(record);
    return text;
}

void MLockHandler::Lock(unsigned long id, int callerCode) {
    Guarded(kLockCode, [&] {
        YieldToGlobalLockHolder();
        if (id == 0) return;
        const unsigned long self = SelfId();
        std::unique_lock hold(guard_);
        if (!IsLocked(id, self)) {
            DoLock(id, callerCode);
            return;
        }
        waiting_[self] = LockSource(id, self, callerCode, 0);
        // Destroyed before hold, so the entry leaves waiting_ while guard_ is still held, also
        // when the cycle exception passes through.
        struct Unlist {
            std::map<unsigned long, LockSource>& waiting;
            unsigned long self;
            ~Unlist() { waiting.erase(self); }
        } unlist{waiting_, self};
        // A fixed point in time, so that wake-ups for other ids do not put off the report.
        const auto suspectAt = std::chrono::steady_clock::now() + kSuspectAfter;
        bool reported = false;
        // Checked anew after each wake-up, because another waiter may have taken the id first.
        while (IsLocked(id, self)) {
            if (ClosesCycle(id, self)) Raise(kCycleCode, Report(id, self, callerCode));
            if (reported) {
                freed_.wait(hold);
            } else if (freed_.wait_until(hold, suspectAt) == std::cv_status::timeout) {
                reported = true;
                LogError(kSuspectedDeadlockCode, "suspected deadlock: " + Report(id, self, callerCode));
            }
        }
        DoLock(id, callerCode);
    });
}

void MLockHandler::Unlock(unsigned long id, int /*callerCode*/) {
    if (id == 0) return;
    DoUnlock(id);
}

}  // namespace Core
