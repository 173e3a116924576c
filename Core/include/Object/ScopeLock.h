// Scope guards: one over a critical section, one over the lock handler's lock
// on an object id. Each holds its lock from construction to destruction and
// gives it back on every way out of the scope, a failure included.
#pragma once

#include "Object/Exception.h"
#include "Thread/ILockHandler.h"
#include "Thread/MCriticalSection.h"

namespace Core {

// Holds section, entered with callerCode, for the guard's lifetime.
class ScopeLock {
public:
    ScopeLock(MCriticalSection& section, int callerCode) : section_(section), callerCode_(callerCode) {
        section_.Enter(callerCode_);
    }
    // Never raises: a failure to leave is logged under the caller code.
    ~ScopeLock() { GuardedNoThrow(callerCode_, [&] { section_.Leave(); }); }
    ScopeLock(const ScopeLock&) = delete;
    ScopeLock& operator=(const ScopeLock&) = delete;

private:
    MCriticalSection& section_;
    int callerCode_;
};

// Holds the lock handler's lock on id (as a rule the guarded object's
// GetId32) for the guard's lifetime. Re-entrant for the thread that holds it.
class ObjScopeLock {
public:
    ObjScopeLock(unsigned long id, int callerCode) : id_(id), callerCode_(callerCode) {
        ILockHandler::GetInstance()->Lock(id_, callerCode_);
    }
    // Never raises: a failure to unlock is logged under the caller code.
    ~ObjScopeLock() {
        GuardedNoThrow(callerCode_, [&] { ILockHandler::GetInstance()->Unlock(id_, callerCode_); });
    }
    ObjScopeLock(const ObjScopeLock&) = delete;
    ObjScopeLock& operator=(const ObjScopeLock&) = delete;

private:
    unsigned long id_;
    int callerCode_;
};

}  // namespace Core
