/*
 * Claims the role of the running service: the lock is taken first, and the pid file is written
 * only while it is held. The path is remembered only after a successful write, so the destructor
 * does not unlink a file this object failed to write.
 */
#include "RunningService.h"

#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "Platform/System.h"
#include "ServiceIdentity.h"

#include <unistd.h>

RunningService::RunningService() : lock_(ServiceIdentity::kLockName) {}

RunningService::~RunningService() {
    if (!pidFile_.empty()) ::unlink(pidFile_.c_str());
}

bool RunningService::Begin(bool writePidFile, std::string& why) {
    try {
        if (!lock_.TryAcquire()) {
            why = "the service runs already";
            return false;
        }
    } catch (const Core::Exception& e) {
        why = e.Message();
        return false;
    }
    if (!writePidFile) return true;
    const std::string folder = ServiceIdentity::ServiceFolder();
    int error = ServiceIdentity::PrepareServiceFolder(folder);
    const std::string path = ServiceIdentity::PidFile(folder);
    if (error == 0) error = Core::Platform::ReplaceFile(path, std::to_string(::getpid()) + "\n", 0644);
    if (error != 0) {
        why = path + ": " + Core::Platform::SystemErrorText(error);
        // Gives the lock back, so that a failed Begin does not block a later attempt.
        lock_.Release();
        return false;
    }
    pidFile_ = path;
    return true;
}
