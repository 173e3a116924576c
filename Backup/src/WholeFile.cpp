#include "WholeFile.h"

#include "Platform/System.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace WholeFile {

namespace {

bool WriteAll(int fd, std::string_view content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// ext4 flushes the data of a file that is renamed over another one (its
// replace-by-rename safeguard), about a millisecond per write on a local
// disk; a status file is rewritten after nearly every step. Exchanging the
// two names and then removing the old file is as atomic for readers (the
// path always names a whole file) and costs no flush. Where the file does not
// exist yet, or the file system cannot exchange names, a plain rename does.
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
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, content);
    const int writeError = errno;
    if (::close(fd) != 0 || !written || !MoveOver(temporary, path)) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    return true;
}

bool Read(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    content.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace WholeFile
