/*
 * Reads a command file into a key and value map, after checking that the file can be taken as the
 * user's own. ReadCommandFile opens the file, checks the open descriptor, notes its identity and
 * passes the text to ParseCommandText, which cuts it into lines for AddLine.
 */
#include "CommandFile.h"

#include "Platform/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kMaxLineLength = 1024;
constexpr char kEndOfText = 26;

void AddLine(const std::string& line, CommandParams& params) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) return;
    std::string key = line.substr(0, equals);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // emplace leaves an existing key alone, which is what makes the first occurrence count.
    params.emplace(std::move(key), line.substr(equals + 1));
}

}  // namespace

CommandParams ParseCommandText(std::string_view text) {
    CommandParams params;
    std::string line;
    for (const char c : text) {
        if (c == kEndOfText) break;
        if (c == '\r') continue;
        if (c == '\n') {
            AddLine(line, params);
            line.clear();
            continue;
        }
        line += c;
        // A line of 1030 characters becomes pieces of 1024 and 6; the second is parsed on its own
        // and dropped if it has no "=".
        if (line.size() == kMaxLineLength) {
            AddLine(line, params);
            line.clear();
        }
    }
    // Takes the last line when no line feed ends it; an empty one is skipped by AddLine.
    AddLine(line, params);
    return params;
}

CommandFileRead ReadCommandFile(const std::string& path) {
    CommandFileRead read;
    // O_NONBLOCK keeps the open from hanging on a named pipe, whose type is only checked
    // afterwards.
    const Core::Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen()) {
        read.error = errno;
        return read;
    }
    struct stat status {};
    // Asking the descriptor rather than the path ensures that the file checked is the file read,
    // even if the path is replaced meanwhile.
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        read.outcome = CommandFileRead::Refused;
        return read;
    }
    read.identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                     static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                     static_cast<int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec,
                     static_cast<int64_t>(status.st_size)};
    std::string text;
    Core::Platform::ReadAll(file.Get(), text);  // a failed read keeps what came before it
    read.outcome = CommandFileRead::Read;
    read.params = ParseCommandText(text);
    return read;
}

bool IsPrivateFolder(const std::string& folder) {
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
