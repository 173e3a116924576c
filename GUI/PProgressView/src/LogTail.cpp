#include "LogTail.h"

#include "Platform/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace JobStatus {

namespace {

// Reads the file from offset up to end, its size when looked at: a log that
// grew since waits for the next look. False when it cannot be read.
bool ReadFrom(int descriptor, off_t offset, off_t end, std::string& text) {
    text.resize(static_cast<size_t>(std::max<off_t>(end - offset, 0)));
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::pread(descriptor, text.data() + got, text.size() - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;  // shortened meanwhile
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    return true;
}

}  // namespace

void LogTail::TakeLines(std::string_view text, std::vector<std::string_view>* lines) {
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        if (lines != nullptr && lines_ >= seen_) {
            size_t length = end - start;
            if (length > 0 && text[start + length - 1] == '\r') --length;
            lines->push_back(text.substr(start, length));
        }
        ++lines_;
        start = end + 1;
    }
    bytes_ += static_cast<off_t>(start);
    seen_ = std::max(seen_, lines_);
}

void LogTail::Mark() {
    const Core::Platform::FileDescriptor file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    std::string text;
    if (!file.IsOpen()) {
        if (errno != ENOENT) return;
        device_ = 0;
        inode_ = 0;
    } else if (::fstat(file.Get(), &info) != 0 || !ReadFrom(file.Get(), 0, info.st_size, text)) {
        return;
    } else {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
    bytes_ = 0;
    lines_ = 0;
    seen_ = 0;
    TakeLines(text, nullptr);
    // A last line without its line feed is a line of the list as well.
    if (static_cast<size_t>(bytes_) < text.size()) seen_ = lines_ + 1;
    marked_ = true;
}

bool LogTail::NewLines(std::vector<std::string_view>& lines) {
    lines.clear();
    if (!marked_) {
        if (::access(path_.c_str(), F_OK) != 0) return false;
        Mark();
        return marked_;
    }
    // The file read last stays open while the log's name still finds it:
    // a look is then one stat and one read.
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        Release();
        return false;
    }
    if (!file_.IsOpen() || info.st_dev != device_ || info.st_ino != inode_) {
        Core::Platform::FileDescriptor opened(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
        if (!opened.IsOpen() || ::fstat(opened.Get(), &info) != 0) return false;
        file_ = std::move(opened);
    }
    const bool same = info.st_dev == device_ && info.st_ino == inode_ && info.st_size >= bytes_;
    if (same && info.st_size == bytes_) return true;  // nothing new
    if (same) {
        if (!ReadFrom(file_.Get(), bytes_, info.st_size, text_)) return false;
    } else {
        // Replaced or shortened: counted again from its start.
        if (!ReadFrom(file_.Get(), 0, info.st_size, text_)) return false;
        device_ = info.st_dev;
        inode_ = info.st_ino;
        bytes_ = 0;
        lines_ = 0;
    }
    TakeLines(text_, &lines);
    return true;
}

void LogTail::Release() { file_.Close(); }

}  // namespace JobStatus
