#include "Platform/LogAppend.h"

#include "Platform/FileIO.h"
#include "Platform/System.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>

namespace Core::Platform {

namespace {

bool LockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

// Whether path still names the file open on fd.
bool StillNamed(int fd, const std::string& path) {
    struct stat open {}, named{};
    if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Opens path with flags and locks it, again until the locked file is the one
// the path names (a rewrite renames a new file over the one it locked). Not
// open when it cannot be opened or locked.
FileDescriptor OpenLocked(const std::string& path, int flags) {
    // Each further attempt means another rewrite finished meanwhile.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        FileDescriptor file(::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0660));
        if (!file.IsOpen() || !LockExclusive(file.Get())) return FileDescriptor();
        if (StillNamed(file.Get(), path)) return file;
    }
    return FileDescriptor();
}

std::atomic<bool> textLost{false};

// Tells standard error of the first text lost of the log at path.
void ReportLostText(const std::string& path, std::string_view text, int error) {
    static std::mutex lock;
    static std::set<std::string> reported;
    textLost = true;
    const std::lock_guard guard(lock);
    if (!reported.insert(path).second) return;
    std::string notice = "Cannot write to the log " + path + ": " + SystemErrorText(error) + "; lost: ";
    notice += text;
    if (notice.empty() || notice.back() != '\n') notice += '\n';
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, notice.data(), notice.size());
}

}  // namespace

bool AppendToLog(const std::string& path, std::string_view text) noexcept {
    try {
        const FileDescriptor file = OpenLocked(path, O_WRONLY | O_APPEND | O_CREAT);
        const int error = file.IsOpen() ? WriteAll(file.Get(), text) : errno;
        if (error == 0) return true;
        ReportLostText(path, text, error);
        return false;
    } catch (...) {  // only a failed allocation can raise here
        textLost = true;
        return false;
    }
}

bool LogTextLost() noexcept { return textLost; }

std::string TextForLog(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::string cut = CutForLog(text);
    std::string logged;
    logged.reserve(cut.size());
    for (const char c : cut) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            logged += "\\\\";
        } else if ((byte >= 0x20 && byte != 0x7F) || c == '\t') {
            logged += c;
        } else if (c == '\n') {
            logged += "\\n";
        } else if (c == '\r') {
            logged += "\\r";
        } else {
            logged += "\\x";
            logged += kDigits[byte >> 4];
            logged += kDigits[byte & 15];
        }
    }
    return logged;
}

std::string CutForLog(std::string_view text) {
    if (text.size() <= kLoggedTextLimit) return std::string(text);
    size_t cut = kLoggedTextLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + " ... (" + std::to_string(text.size()) + " bytes)";
}

bool RewriteLog(const std::string& path, const std::function<std::string(const std::string&)>& transform) {
    // Held until the new file is in place: appenders wait for it, then find
    // that the path names the new file.
    const FileDescriptor file = OpenLocked(path, O_RDONLY);
    if (!file.IsOpen()) return errno == ENOENT;
    std::string content;
    if (ReadAll(file.Get(), content) != 0) return false;
    return ReplaceFile(path, transform(content), 0660, ModeOnReplace::KeepExisting) == 0;
}

}  // namespace Core::Platform
