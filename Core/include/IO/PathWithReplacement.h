// The argument of kPutInPlaceCommand and kDiscardReplacementCommand
// (IO/IFileSystem.h) that names a new file of another name (one writer's
// own) beside the path it is to replace.
#pragma once

#include "String/MString.h"

#include <string_view>

namespace Core {

// The path and the new file joined by a zero byte, the one byte that no path
// holds (a line feed may stand in a file name). An argument without a zero
// byte is the path alone, all of it.
inline MString PathWithReplacement(const MString& path, const MString& replacement) {
    return path + MString(std::string_view("\0", 1)) + replacement;
}

}  // namespace Core
