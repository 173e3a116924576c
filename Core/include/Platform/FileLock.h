// The lock that keeps the writers of one shared file apart, across
// processes and users: an exclusive flock on a lock file that lies beside
// the file it guards. Every writer takes it, reads the file as it now
// stands, makes its own change and replaces the file (ReplaceFile) before it
// lets go, so no writer writes over a change it has not seen. Readers need
// no lock: a replaced file is whole, old or new.
//
//     Platform::FileDescriptor held;
//     if (const int error = Platform::LockFileBeside(path + ".lock", 0644, held); error != 0) ...
//     ...read, change, ReplaceFile(path, ...)...
//     // held's close lets the next writer in.
//
// The kernel drops the lock when its holder ends, however it ends; the lock
// file's descriptor is close-on-exec. Lock files are never removed, since
// removing one races with its next user.
#pragma once

#include "Platform/FileIO.h"

#include <sys/types.h>

#include <string>

namespace Core::Platform {

// Opens the lock file at lockPath (made with mode when missing, never
// through a symbolic link) and waits for its exclusive lock: 0 with held
// holding it, or the errno of the step that failed (held then holds
// nothing): EACCES for one who may not write the lock file.
int LockFileBeside(const std::string& lockPath, mode_t mode, FileDescriptor& held) noexcept;

}  // namespace Core::Platform
