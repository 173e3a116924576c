// File times of Linux entries as the FILETIME values of the interfaces.
#pragma once

#include "Platform/WinTime.h"

#include <sys/stat.h>

// The creation, last-access and last-write times of the entry name in the
// folder of folderDescriptor (or of an open descriptor with an empty name),
// read with statx; follow: of a symbolic link's target. A file system that
// keeps no creation time gives the last-write time for it. Null outputs are
// skipped. False, outputs untouched, when the entry cannot be read.
bool ReadFileTimes(int folderDescriptor, const char* name, bool follow, Core::FILETIME* creation,
                   Core::FILETIME* lastAccess, Core::FILETIME* lastWrite);

// The timespec pair of futimens/utimensat for these times: a null time is
// left as it is. Creation times cannot be set on Linux and are not asked for.
void ToUnixTimes(const Core::FILETIME* lastAccess, const Core::FILETIME* lastWrite, timespec (&times)[2]);
