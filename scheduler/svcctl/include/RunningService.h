// The running service's own part: while it lives, the service holds the
// service lock (which is how every back end tells that it runs) and, when the
// plain back end started it, the pid file that its stop reads.
#pragma once

#include "Platform/NamedLock.h"

#include <string>

class RunningService {
public:
    RunningService();
    // Removes the pid file it wrote; the lock is let go with it.
    ~RunningService();
    RunningService(const RunningService&) = delete;
    RunningService& operator=(const RunningService&) = delete;

    // Takes the lock and, with writePidFile, writes this process's id to the
    // pid file (replacing a stale one). False with the reason when another
    // service runs or the file cannot be written.
    bool Begin(bool writePidFile, std::string& why);

private:
    Core::Platform::NamedLock lock_;
    std::string pidFile_;
};
