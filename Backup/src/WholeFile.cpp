/*
 * Opens a file and reads it to its end; content is cleared first, so a failed open leaves it
 * empty, not stale.
 */
#include "WholeFile.h"

#include "Platform/FileIO.h"

#include <fcntl.h>

namespace WholeFile {

bool Read(const std::string& path, std::string& content) {
    const Core::Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    content.clear();
    return file.IsOpen() && Core::Platform::ReadAll(file.Get(), content) == 0;
}

}  // namespace WholeFile
