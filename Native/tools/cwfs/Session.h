// The session of "cwfs session URL": one file-system instance serves the
// lines of a script (SpecialCommands.h lists them).
#pragma once

#include "IO/IFileSystem.h"

#include <istream>
#include <ostream>

namespace Cwfs {

// Runs every line of script on fs; answers 0, or 1 when a line failed (each
// failure is printed on err and the next line runs).
int RunSession(Core::IFileSystem& fs, std::istream& script, std::ostream& out, std::ostream& err);

}  // namespace Cwfs
