// The folder that every backup target keeps at its root for the engine's own
// files ("info.ini", "loc_map.ini"). A restore never writes it back: an
// archive hides its own, and a walk over a plain-folder backup skips it.
#pragma once

#include "IO/MPathString.h"

inline constexpr char kReservedFolder[] = "cw20_a9f8002ac1372211";

// Whether a component of path is the reserved folder.
bool InReservedFolder(const Core::MPathString& path);
