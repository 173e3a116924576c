// The lines that a log file gains while a run is followed, read from where
// the last look ended rather than from the start: the log may hold tens of
// thousands of lines and is looked at every 700 ms.
//
// Lines are counted as a line list counts them, and a line is taken once it
// ends with a line feed (the log writer appends whole lines; a line still
// being written waits for the next look). When the log is replaced or
// shortened, it is read again whole and only lines past the count already
// accounted for are new, so nothing is shown twice.
//
//     LogTail tail("/var/log/cairnstow/cairnstow.log");
//     tail.Mark();                 // a run starts: what is there is old
//     std::vector<std::string_view> lines;
//     if (tail.NewLines(lines)) …  // each tick
//
// One thread.
#pragma once

#include "Platform/FileIO.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace JobStatus {

class LogTail {
public:
    explicit LogTail(std::string path) : path_(std::move(path)) {}

    // The lines there now count as seen; a missing log counts as empty. A
    // log that cannot be read leaves the count as it was.
    void Mark();
    // Whether Mark has been called.
    bool Marked() const { return marked_; }

    // Gives in lines the lines added since the last look, as views of the
    // tail's own copy that hold until the next look. Before any Mark, the
    // first look only marks. False when the log is missing or cannot be read
    // (nothing is counted then).
    bool NewLines(std::vector<std::string_view>& lines);

    // The lines accounted for (shown or passed over).
    int64_t LinesSeen() const { return seen_; }

    // Closes the log, which stays open between looks, so that a log removed
    // or replaced meanwhile is not held; the next look opens it again.
    void Release();

private:
    // Takes the complete lines of text, which starts at bytes_ of the file.
    void TakeLines(std::string_view text, std::vector<std::string_view>* lines);

    std::string path_;
    Core::Platform::FileDescriptor file_;  // the log as the last look found it
    std::string text_;                     // what the last look read
    bool marked_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t bytes_ = 0;    // the end of the last complete line read
    int64_t lines_ = 0;  // complete lines up to bytes_
    int64_t seen_ = 0;   // lines accounted for: a line of a lower index is old
};

}  // namespace JobStatus
