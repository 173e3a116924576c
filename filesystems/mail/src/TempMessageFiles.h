// The temporary message files through which messages are read and written:
// named "olx81c728e7" + a process-wide counter (8724 first) + ".tmp", made
// O_CREAT|O_EXCL with mode 0600 in a folder of this process's own (mode 0700,
// made under $TMPDIR or /tmp on first use and removed at exit), so that no
// other user can foresee, plant or read them.
#pragma once

#include <string>

namespace Mail {

// A new, empty temporary file, created at once; raises when it cannot be.
std::string NewTempName();

// The folder that holds them (made on first use; raises when it cannot be).
const std::string& TempMessageFolder();

}  // namespace Mail
