#include "LogTail.h"

#include "Platform/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace JobStatus {

bool LogTail::ReadFrom(int descriptor, off_t offset, std::string& text) const {
    text.clear();
    return ::lseek(descriptor, offset, SEEK_SET) == offset && Core::Platform::ReadAll(descriptor, text) == 0;
}

void LogTail::TakeLines(const std::string& text, std::vector<std::string>* lines) {
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        if (lines != nullptr && lines_ >= seen_) {
            size_t length = end - start;
            if (length > 0 && text[start + length - 1] == '\r') --length;
            lines->emplace_back(text, start, length);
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
    } else if (::fstat(file.Get(), &info) != 0 || !ReadFrom(file.Get(), 0, text)) {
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

bool LogTail::NewLines(std::vector<std::string>& lines) {
    if (!marked_) {
        if (::access(path_.c_str(), F_OK) != 0) return false;
        Mark();
        return marked_;
    }
    const Core::Platform::FileDescriptor file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0) return false;
    const bool same = info.st_dev == device_ && info.st_ino == inode_ && info.st_size >= bytes_;
    if (same && info.st_size == bytes_) return true;  // nothing new
    std::string text;
    if (same) {
        if (!ReadFrom(file.Get(), bytes_, text)) return false;
    } else {
        // Replaced or shortened: counted again from its start.
        if (!ReadFrom(file.Get(), 0, text)) return false;
        device_ = info.st_dev;
        inode_ = info.st_ino;
        bytes_ = 0;
        lines_ = 0;
    }
    TakeLines(text, &lines);
    return true;
}

}  // namespace JobStatus
