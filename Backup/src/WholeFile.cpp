#include "WholeFile.h"

#include "Platform/FileIO.h"
#include "Platform/System.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace WholeFile {

namespace {

// ext4 flushes the data of a file that is renamed over another one (its
// replace-by-rename safeguard), about a millisecond per write on a local
// disk. Exchanging the two names and then removing the old file is as atomic
// for readers (the path always names a whole file) and costs no flush. Where
// the file does not exist yet, or the file system cannot exchange names, a
// plain rename does.
bool MoveOver(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

bool Replace(const std::string& path, std::string_view content) {
    const std::string temporary = path + "." + std::to_string(Core::Platform::CurrentThreadId()) + ".tmp";
    Core::Platform::FileDescriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file.IsOpen()) return false;
    int error = Core::Platform::WriteAll(file.Get(), content);
    if (const int closeError = file.Close(); error == 0) error = closeError;
    if (error == 0 && !MoveOver(temporary, path)) error = errno;
    if (error == 0) return true;
    ::unlink(temporary.c_str());
    errno = error;
    return false;
}

bool Read(const std::string& path, std::string& content) {
    const Core::Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    content.clear();
    return file.IsOpen() && Core::Platform::ReadAll(file.Get(), content) == 0;
}

}  // namespace WholeFile
