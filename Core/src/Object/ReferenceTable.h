// What other baselib units read of the reference table without going through
// the guarded, raising operations of MReferenceHandler.
#pragma once

#include <string>

namespace Core {

// The type name recorded for id; "unknown" for an id that names no object
// (the lock handler locks ids that need not be objects). Never raises.
std::string RecordedTypeName(int id) noexcept;

}  // namespace Core
