/*
 * Cuts the ".log" files of a folder down to their last kMaxLogLines lines and ends each line with
 * CR LF. TrimLogFiles gathers the paths, then uses TrimmedLog twice for a file: first to see
 * whether anything would change, then inside RewriteLog to make the new text.
 */
#include "LogTrim.h"

#include "Platform/FileIO.h"
#include "Platform/LogAppend.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <deque>
#include <vector>

namespace MainProgram {

namespace {

// The views point into text, which must outlive the result.
std::deque<std::string_view> LastLines(std::string_view text) {
    std::deque<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one line end: in "a\r\nb" end is 1 and start becomes 3, while in "a\nb"
        // it becomes 2.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        if (lines.size() > kMaxLogLines) lines.pop_front();
    }
    // A last line without a line end leaves the loop before the check there, so the limit is
    // applied once more.
    if (lines.size() > kMaxLogLines) lines.pop_front();
    return lines;
}

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::optional<std::string> TrimmedLog(std::string_view text) {
    std::string trimmed;
    trimmed.reserve(text.size() + 2);
    for (const std::string_view line : LastLines(text)) {
        trimmed.append(line);
        trimmed.append("\r\n");
    }
    // Text within the limit whose lines all end in CR LF comes out the same, so a log once trimmed
    // is not rewritten until it changes.
    if (trimmed == text) return std::nullopt;
    return trimmed;
}

void TrimLogFiles(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    std::vector<std::string> logs;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (EndsWith(name, ".log")) logs.push_back(folder + (EndsWith(folder, "/") ? "" : "/") + name);
    }
    ::closedir(listing);

    for (const std::string& path : logs) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // A first look without the lock spares the logs that need nothing.
        Core::Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        std::string text;
        if (!file.IsOpen() || Core::Platform::ReadAll(file.Get(), text) != 0 || !TrimmedLog(text)) continue;
        file.Close();
        // The log may have grown since the first look, so the text is trimmed afresh from what
        // RewriteLog passes in.
        Core::Platform::RewriteLog(path, [](const std::string& current) {
            std::optional<std::string> trimmed = TrimmedLog(current);
            return trimmed ? *trimmed : current;
        });
    }
}

}  // namespace MainProgram
