// The one export of libprivhelper.so.
#pragma once

extern "C" {

// Moves the capabilities that a backup and a restore need from the permitted
// into the effective set of the calling thread: first CAP_DAC_READ_SEARCH
// (read any file, search any folder), then, only when that worked,
// CAP_DAC_OVERRIDE, CAP_FOWNER and CAP_CHOWN (write any file, set its times,
// mode and owner). True when both steps worked. Capabilities belong to a
// thread on Linux, so every thread that needs them calls this itself; a
// thread created later inherits its creator's set.
//
// On failure it writes "18877709,Failed to add backup privilege, <system text>"
// to errors.log and answers false; when error simulation fires for 18877709
// it logs the same line with " (Simulated Error)" and still answers true.
__attribute__((visibility("default"))) bool AddBackupPrivilege();

// The type of the export, for the loader's dlsym.
using AddBackupPrivilegeFunction = bool (*)();
}
