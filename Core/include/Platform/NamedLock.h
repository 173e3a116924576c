// A lock that processes find by name, as "is another instance running?" and
// "only one of us at a time" need it.
//
// The lock is an exclusive flock on a lock file. The kernel drops it when the
// holding process ends, however it ends, and the lock file's descriptor is
// close-on-exec, so a child started by the holder never keeps it. Names that
// begin with "Global\" are shared by every user of the machine and live in
// /run/lock/cairnstow (sticky and writable for all, made when missing); other
// names belong to the user and live in $XDG_RUNTIME_DIR/cairnstow (0700), or
// /tmp/cairnstow-<uid> (0700, owned by the user) when that variable is unset.
// CAIRNSTOW_LOCK_DIR=<dir> (an existing folder) moves both, to <dir>/global
// and <dir>/user. A lock folder that another user could use to break the locks
// (not owned by this user or root, writable for others but not sticky) makes
// every use raise. A name (without its "Global\" prefix) becomes one file name
// "<escaped name>.lock": every byte but letters, digits, blank, ".", "_" and
// "-" is written as "%XX", so no name can form a path.
// Lock files are never removed, since removing one races with its next user.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Core::Platform {

class NamedLock {
public:
    static constexpr uint32_t kWaitForever = UINT32_MAX;

    // Takes nothing yet; an empty name raises.
    explicit NamedLock(std::string_view name);
    // Releases the lock when this object holds it.
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Takes the lock when no one holds it, without waiting for a holder. True
    // when this object holds it afterwards (also when it held it before). A
    // lock file that this user may not open (another user's) counts as held by
    // someone else. Since a probe (IsHeld) holds the lock for the time of two
    // system calls, a busy lock is tried again for about 2 ms before the
    // answer is false. Raises when the lock folder or file cannot be made.
    bool TryAcquire();
    // As TryAcquire, but waits up to timeoutMs for the holder to let go;
    // kWaitForever waits without a bound.
    bool Acquire(uint32_t timeoutMs);
    // Lets the lock go; nothing happens when this object does not hold it.
    void Release();
    // True while this object holds the lock.
    bool Holds() const { return fd_ >= 0; }
    const std::string& Name() const { return name_; }

    // True when some process (this one included) holds the lock of name. Takes
    // nothing: a free lock stays free (the probe takes a shared lock for an
    // instant and gives it back) and no file or folder is made. A lock file
    // this user may not open counts as held.
    static bool IsHeld(std::string_view name);
    // The lock file that stands for name; nothing is made.
    static std::string LockFilePath(std::string_view name);

private:
    // Takes the lock, trying every stepMs for up to timeoutMs.
    bool Take(uint32_t timeoutMs, uint32_t stepMs);

    std::string name_;
    int fd_ = -1;
};

}  // namespace Core::Platform
