// The one attempt per process to get the backup capabilities, through
// libprivhelper.so (PrivHelper.h), made when the system first refuses access.
//
// Capabilities belong to a thread on Linux, while the answer here is the
// process's: once the attempt was granted, every thread that opens a file or
// a folder with backup semantics first calls ApplyToThisThread, which gives
// that thread the same capabilities (once per thread).
#pragma once

#include "PrivHelper.h"

#include <atomic>
#include <mutex>
#include <string>

class BypassSecurityClass {
public:
    // The process-wide instance, whose helper is libprivhelper.so in the
    // program folder.
    static BypassSecurityClass& GetInstance();

    // An instance that loads the helper at helperPath (an absolute path).
    explicit BypassSecurityClass(std::string helperPath);
    ~BypassSecurityClass() = default;
    BypassSecurityClass(const BypassSecurityClass&) = delete;
    BypassSecurityClass& operator=(const BypassSecurityClass&) = delete;

    // The first call loads the helper and asks it for the capabilities for
    // the calling thread, and answers whether it granted them. A call while
    // that attempt runs waits for its end; it and every later call answer
    // false at once: callers then look at IsGranted. A missing helper or
    // export ends the attempt silently, not granted.
    bool Enable();

    // Whether the attempt was made and granted.
    bool IsGranted() const { return granted_.load(std::memory_order_acquire); }

    // Gives the calling thread the granted capabilities; false when nothing
    // was granted or the thread cannot have them.
    bool ApplyToThisThread();

private:
    std::string helperPath_;
    std::mutex attempt_;
    bool mayTry_ = true;
    std::atomic<bool> granted_{false};
    AddBackupPrivilegeFunction entry_ = nullptr;
};
