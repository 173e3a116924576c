// Locking of shared objects by their object id.
//
// One process-wide table records which thread holds which id, how often and
// from which calling place. Take it through Core::ObjScopeLock
// ("Object/ScopeLock.h") rather than calling Lock and Unlock by hand.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace Core {

// One record of the lock table: an id, the thread that holds it (0 in a blank
// record), how often that thread took it and the caller code of its first Lock.
// In the table of waiters, tid is the waiting thread and count is 0.
struct LockSource {
    LockSource(unsigned long oid = 0, unsigned long tid = 0, int from = 0, int count = 0)
        : oid(oid), tid(tid), count(count), from(from) {}

    unsigned long oid;
    unsigned long tid;
    int count;
    int from;
};

// The interface other libraries reach the lock table through. Not an IObject;
// the one instance is never destroyed.
class ILockHandler {
public:
    // The process-wide lock handler, made on first use.
    static ILockHandler* GetInstance();

    // Returns holding id for the calling thread: at once when the id is free or
    // already held by this thread (one more nesting level), otherwise when its
    // holder has let it go. Id 0 is never locked. A wait that would never end
    // because the holder waits, directly or along a chain, for an id this
    // thread holds raises the "timeout: " report instead of waiting.
    virtual void Lock(unsigned long id, int callerCode) = 0;

    // Drops one nesting level of the caller's hold; the id is free once the
    // outermost level is gone. Raises "Unknown lock <id>" for an id nobody holds.
    virtual void Unlock(unsigned long id, int callerCode) = 0;

protected:
    ~ILockHandler() = default;
};

// The only implementation of ILockHandler. Waiters sleep on a condition
// variable and are woken when an id comes free.
class MLockHandler : public ILockHandler {
public:
    void Lock(unsigned long id, int callerCode) override;
    void Unlock(unsigned long id, int callerCode) override;

    // True when a thread other than threadId holds id.
    bool IsLocked(unsigned long id, unsigned long threadId);

    // Records a hold of id by the calling thread, or one more level of it.
    void DoLock(unsigned long id, int callerCode);

    // Drops one level of the hold on id; raises "Unknown lock <id>" when nobody holds it.
    void DoUnlock(unsigned long id);

    // A copy of the record of id; a blank record when the id is free.
    LockSource Record(unsigned long id);

private:
    // Whether the holder of id, following what each holder waits for, leads
    // back to threadId. Called with the guard held.
    bool ClosesCycle(unsigned long id, unsigned long threadId) const;

    // "timeout: " and the dump of both tables. Called with the guard held.
    std::string Report(unsigned long id, unsigned long threadId, int callerCode) const;

    std::map<unsigned long, LockSource> held_;     // by id
    std::map<unsigned long, LockSource> waiting_;  // by waiting thread id
    std::recursive_mutex guard_;
    std::condition_variable_any freed_;
};

}  // namespace Core
